# Sourced by the scripts: sets $build to the absolute build folder. QUILLMART_BUILD_DIR may be relative to the
# repository (the current folder when sourced) or absolute; the default is build.
build=${QUILLMART_BUILD_DIR:-build}
case "$build" in
    /*) ;;
    *) build="$PWD/$build" ;;
esac
build=${build%/}
