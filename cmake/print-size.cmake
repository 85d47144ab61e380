# Prints a built driver's size against its target (9216 bytes on x86, 8192 on x64; a media-session
# driver 20480 on both).
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes (target ${TARGET})")
