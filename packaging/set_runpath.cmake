# cmake -DFILE=PATH -DRUNPATH=TEXT -P set_runpath.cmake
# Gives an installed program or library that has a run path the run path
# TEXT (relative to the file through $ORIGIN) in place of the build folder it
# was linked in.
file(RPATH_SET FILE "${FILE}" NEW_RPATH "${RUNPATH}")
