# Run by cpack after it has installed the package's files into its staging directory and
# before it packs them: what Debian's policy asks of a package beyond cmake --install.

# The manual pages name the documentation by its installed path, so they must have been
# configured for the package's prefix.
if(NOT CPACK_TALVO_CONFIGURED_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "The package is built from a build directory configured with "
                      "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}, "
                      "not ${CPACK_TALVO_CONFIGURED_PREFIX}.")
endif()

set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${root}/bin/talvo)
  # Some versions of cpack stage below a directory named for the package.
  file(GLOB_RECURSE found ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/talvo)
  list(GET found 0 talvo)
  get_filename_component(root ${talvo} DIRECTORY)
  get_filename_component(root ${root} DIRECTORY)
endif()
set(docdir ${root}/${CPACK_TALVO_DOCDIR})

# gzip -9n: best compression, and no name or time stamp in the file, so the package is the
# same from one build to the next.
function(compress path)
  execute_process(COMMAND gzip -9nf ${path} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9nf ${path} failed")
  endif()
endfunction()

file(GLOB pages ${root}/${CPACK_TALVO_MANDIR}/man1/*.1)
foreach(page ${pages})
  compress(${page})
endforeach()

file(COPY ${CPACK_TALVO_PACKAGING_DIR}/copyright DESTINATION ${docdir})
file(COPY ${CPACK_TALVO_PACKAGING_DIR}/changelog.Debian DESTINATION ${docdir})
compress(${docdir}/changelog.Debian)
# Debian's documentation files are not executable; cmake --install made these 0644 already.
file(CHMOD ${docdir}/copyright ${docdir}/changelog.Debian.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
