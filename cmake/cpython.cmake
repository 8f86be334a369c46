# The portable Linux build's runtime: CPython built here by cmake/cpython/build.sh from the Debian
# sources requirements/portable.txt pins, once, into the lasting cache of pinned artefacts, as a
# zip named by the hash of everything that makes it (the sources' hashes, the build's scripts and
# module list, the compiler, the architecture and its glibc floor, and the training's inputs and
# tools), then unpacked beside it and checked against it on every configure, like the fetched
# artefacts (cmake/pinned.cmake). A rebuild of the project builds no CPython.
#
# Profile-guided optimisation needs the build machine to run what it builds: on x86-64 the
# training runs the instrumented interpreter on the tool's work (cmake/cpython/train.py), with
# the profile runtime and merger of Debian's LLVM 19, whose profile format zig's compiler writes
# (tools/build-portable.sh installs them); the arm64 runtime is optimised at link time alone.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/pinned.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)

set(PDF_DOCINFO_LLVM_PROFDATA /usr/lib/llvm-19/bin/llvm-profdata)
set(PDF_DOCINFO_LLVM_PROFILE_RUNTIME /usr/lib/llvm-19/lib/clang/19/lib/linux/libclang_rt.profile-x86_64.a)

# pdf_docinfo_built_cpython(PINS ARCH OUT): the runtime for ARCH, built unless the cache has it;
# OUT its folder: libpython3.N.so.1.0, include/python3.N/, lib/python3.N/ (the sources).
function(pdf_docinfo_built_cpython pins arch out)
  set(scripts ${PDF_DOCINFO_CMAKE_DIR}/cpython)
  pdf_docinfo_debian_sources(${pins} sources)
  pdf_docinfo_zig_folder(zig_folder)
  set(glibc ${PDF_DOCINFO_GLIBC_FLOOR_${arch}})

  set(inputs ${pins} ${scripts}/build.sh ${scripts}/unpack.sh ${scripts}/expat.sh ${scripts}/modules.txt)
  set(training "")
  if(arch STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    pdf_docinfo_wheels(${pins} manylinux2014_${arch} wheels)
    file(GLOB documents ${PROJECT_SOURCE_DIR}/tests/fixtures/*.pdf)
    file(GLOB wheel_files ${wheels}/*.whl)
    list(APPEND inputs ${scripts}/train.py ${documents} ${wheel_files} ${PROJECT_SOURCE_DIR}/bench/realistic.py
         ${PROJECT_SOURCE_DIR}/tests/pdf_writer.py ${PDF_DOCINFO_LLVM_PROFDATA} ${PDF_DOCINFO_LLVM_PROFILE_RUNTIME})
  endif()
  # Named by what makes it, never by where the cache is.
  pdf_docinfo_inputs_key(key "${arch} ${glibc} zig ${zig_folder_sha256}" ${inputs})
  set(built ${PDF_DOCINFO_CACHE}/cpython-built-${arch}-${key})

  if(NOT EXISTS ${built}.zip)
    # The scratch folder's path is the same on every machine, whatever the cache's, the checkout's
    # and the user's: the training then runs the same work in the same places and gives the same
    # profile, and the bytes depend on no path (build.sh maps it away too). Builds that make
    # the same runtime at once take turns.
    set(work /tmp/${PROJECT_NAME}-cpython-${arch}-${key})
    file(LOCK ${work}.lock GUARD FUNCTION TIMEOUT 7200)
  endif()
  if(NOT EXISTS ${built}.zip)
    if(DEFINED wheels)
      # The training's documents: the suite's fixtures and a smaller benchmark document.
      set(documents_dir ${work}-documents)
      file(REMOVE_RECURSE ${documents_dir})
      file(COPY ${documents} DESTINATION ${documents_dir})
      execute_process(COMMAND ${PDF_DOCINFO_DEV_PYTHON} -B -c
                              "import sys; sys.path.insert(0, sys.argv[1]); import realistic; realistic.write(sys.argv[2], 300)"
                              ${PROJECT_SOURCE_DIR}/bench ${documents_dir}/realistic.pdf
                      COMMAND_ERROR_IS_FATAL ANY)
      set(training ${wheels}:${documents_dir}:${PDF_DOCINFO_LLVM_PROFDATA}:${PDF_DOCINFO_LLVM_PROFILE_RUNTIME})
    endif()
    message(STATUS "Building CPython for ${arch} from the Debian sources (minutes; kept in ${built}.zip)")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PDF_DOCINFO_BUILD_PYTHON=${PDF_DOCINFO_HOST_PYTHON}
                            PDF_DOCINFO_PYTHON=${PDF_DOCINFO_PYTHON}
                            bash ${scripts}/build.sh ${arch} ${glibc} ${zig_folder}/ziglang/zig ${sources}
                            ${work} ${built}.zip.new ${training}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME ${built}.zip.new ${built}.zip)
    # The training's profile, kept beside the runtime it optimised (two builds' compared).
    if(EXISTS ${work}/python.profdata)
      file(COPY_FILE ${work}/python.profdata ${built}.profdata)
    endif()
    file(REMOVE_RECURSE ${work} ${work}-documents)
  endif()
  pdf_docinfo_unpacked(${built}.zip "" ${built})
  set(${out} ${built} PARENT_SCOPE)
endfunction()
