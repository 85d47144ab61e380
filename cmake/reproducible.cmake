# The same bytes from any checkout, at any time: the linker writes no timestamp and takes the default
# preferred base instead of one hashed from the output path, and no source or build path reaches
# what the compiler writes. ASLR and NX stay on (the linker's defaults: dynamic base, NX compatible,
# and high-entropy addresses on x64); scripts/reproducible checks both.
# The debug information's compilation directory is the build directory, which becomes ".": the
# source paths, relative to the checkout, then read as they are from it (the last map is tried first).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-Wl,--no-insert-timestamp -Wl,--disable-auto-image-base)
