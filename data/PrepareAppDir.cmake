# cmake -DSRC=<data dir> -DDST=<application dir> -DSQLITE3=<sqlite3> -P PrepareAppDir.cmake
file(MAKE_DIRECTORY ${DST})
if(NOT EXISTS ${DST}/VelMs.db)
    if(NOT SQLITE3)
        message(FATAL_ERROR "the sqlite3 shell is needed to create ${DST}/VelMs.db (apt-get install sqlite3)")
    endif()
    execute_process(COMMAND ${SQLITE3} ${DST}/VelMs.db ".read ${SRC}/VelMs.sql"
        RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        file(REMOVE ${DST}/VelMs.db)
        message(FATAL_ERROR "could not create ${DST}/VelMs.db from ${SRC}/VelMs.sql")
    endif()
    message(STATUS "created ${DST}/VelMs.db")
endif()

# The schema beside the program too: a build-tree program given --data-dir fills that directory from here.
file(COPY ${SRC}/VelMs.sql DESTINATION ${DST})

file(MAKE_DIRECTORY ${DST}/config)
file(GLOB configs RELATIVE ${SRC}/config ${SRC}/config/*)
foreach(f ${configs})
    if(NOT EXISTS ${DST}/config/${f})
        file(COPY ${SRC}/config/${f} DESTINATION ${DST}/config)
    endif()
endforeach()

# The generator scripts stay in the source tree.
if(EXISTS ${SRC}/panorama)
    file(COPY ${SRC}/panorama DESTINATION ${DST} PATTERN "*.py" EXCLUDE PATTERN ".keep" EXCLUDE)
endif()
