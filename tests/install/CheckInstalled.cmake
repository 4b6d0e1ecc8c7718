# Installs the build into a private prefix, then configures, builds and runs tests/install/outside against
# that prefix only (find_package(VelHalApi), installed headers, installed library).
# -DBUILD=<build dir> -DSRC=<this folder> -DWORK=<scratch dir> -DGENERATOR=<generator> -DCXX=<compiler>
# -DCXXFLAGS / -DLDFLAGS: the build's own flags, so that a sanitizer build links its outside program alike.
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}")
    endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SRC}/outside -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_CXX_FLAGS=${CXXFLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
file(GLOB libdirs LIST_DIRECTORIES true ${prefix}/lib ${prefix}/lib/*-linux-gnu ${prefix}/lib64)
string(REPLACE ";" ":" libpath "${libdirs}")
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libpath} ${WORK}/build/outside)
