# Prints a built driver's size against the 8 KiB target.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes (target 8192)")
