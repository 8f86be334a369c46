# Run by cpack once a package's files are staged, before it packs them (CPACK_PRE_BUILD_SCRIPTS
# of every package, packaging/package.cmake):
# every staged directory 0755, every file readable by all and writable by its owner alone (0644,
# programs 0755). install() makes the directories on a destination's way with the builder's
# umask, and under umask 077 the packages' /usr/lib/pdf-docinfo and the rest would be for root
# alone to enter; files installed with their own modes (the environment pip made) have the
# umask's too. Whatever the umask, the packages are the same.
file(GLOB_RECURSE paths LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(directories "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(path IN LISTS paths)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND directories "${path}")
  endif()
endforeach()
file(CHMOD ${directories} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
# Files: group and others read, and execute where anyone could (links are left alone).
execute_process(COMMAND chmod -R u+rw,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
