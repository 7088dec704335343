# The Debian package, made with "cpack -G DEB" in the build folder: what
# "cmake --install" installs, under /usr, with the dependencies that
# dpkg-shlibdeps finds in the programs.
set(CPACK_PACKAGE_NAME visaro)
set(CPACK_PACKAGE_VENDOR "The Visaro developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive evolution of abstract images")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VISARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VISARO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first revision of the Debian packaging of this version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Visaro draws every image of its grid with a small neural network. The user
clicks the images they like, and the next generation is bred from them with
NEAT (NeuroEvolution of Augmenting Topologies).
.
Images can be zoomed and saved as JPEG, PNG or BMP, a network's weights
edited with sliders, and favourite networks kept in named collections. A
fitness monitor charts the generations and draws the best network.
.
visaro-cli renders favourites and runs batch experiments of the engine
without a display.")
include(CPack)
