# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# A folder's optional zip.list names the entries stored as ZIP records.
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(demo_outputs "")
if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        if(EXISTS ${src})
            file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
            set(out ${MORVESSA_DEMO_DIR}/resource/${n})
            set(zip_args "")
            if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
                set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            endif()
            add_custom_command(OUTPUT ${out}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}/resource
                COMMAND $<TARGET_FILE:morvessa-pack> pack ${src} ${out} ${zip_args}
                DEPENDS morvessa-pack ${inputs}
                COMMENT "Packing demo archive resource/${n}")
            list(APPEND demo_outputs ${out})
        endif()
    endforeach()
endif()
add_custom_target(demo_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}
    DEPENDS ${demo_outputs})
