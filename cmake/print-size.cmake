# Prints a built driver's size against its target (8192 bytes on x86, 7168 on x64; a media-session
# driver 20480 on both).
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes (target ${TARGET})")
