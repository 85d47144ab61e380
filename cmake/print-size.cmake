# Prints a built driver's size against its target (8704 bytes on x86, 8192 on x64).
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes (target ${TARGET})")
