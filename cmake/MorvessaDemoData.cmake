# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# assets/NNN.zip.list, when present, names the entries stored as ZIP records.
# A sub-folder "X.package" is a package held inside the archive: it is packed first into
# the entry "X.dat" (texture packages are archives themselves).
# Files that tools make at build time are written below <build>/demo-generated/NNN/ and
# laid over a staged copy of assets/NNN before packing (a generated "X.package/" file joins
# that package).
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(MORVESSA_DEMO_GENERATED ${CMAKE_BINARY_DIR}/demo-generated)
set(demo_outputs "")

# ---- Generated data: each list names its files relative to demo-generated/. ----
set(demo_generated_files "")
set(demo_generated_depends "")
if(TARGET morvessa-fontbake AND TARGET morvessa-textcsv AND TARGET morvessa-demo-ui)
    set(message_source ${CMAKE_SOURCE_DIR}/assets/text/messages.txt)
    # The message text, as the game reads it (UTF-16LE).
    add_custom_command(OUTPUT ${MORVESSA_DEMO_GENERATED}/004/text.csv
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/004
        COMMAND $<TARGET_FILE:morvessa-textcsv> ${message_source}
                ${MORVESSA_DEMO_GENERATED}/004/text.csv
        DEPENDS morvessa-textcsv ${message_source}
        COMMENT "Converting the demo message text")
    # The font: ASCII, every character of the messages, and the substitute that stands
    # for undecodable text.
    set(font_files /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                   /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
    set(font_args "")
    foreach(font ${font_files})
        list(APPEND font_args --font ${font})
    endforeach()
    add_custom_command(OUTPUT ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/002/font.package
        COMMAND $<TARGET_FILE:morvessa-fontbake> ${font_args} --size 60 --page 1024
                --text ${message_source} --text ${CMAKE_SOURCE_DIR}/game/debug/debug_labels.txt
                --char 0x30FB
                --out ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat
        DEPENDS morvessa-fontbake ${message_source} ${font_files}
                ${CMAKE_SOURCE_DIR}/game/debug/debug_labels.txt
        COMMENT "Baking the demo font")
    set(ui_outputs "")
    foreach(f ui.package/ui_5551.dds ui.package/ui_etc.dds ui.package/ui_buttonkey.dds
              common.package/item.dds common.package/ui_itemsymbol.dds
              common.package/ui_warning.dds common.package/dialog_frame.dds
              effect.package/effect_glow.dds)
        list(APPEND ui_outputs ${MORVESSA_DEMO_GENERATED}/002/${f})
    endforeach()
    foreach(f dialog0.qvf dialog1.qvf balloon0.qvf balloon1.qvf balloon2.qvf balloon3.qvf
              effect.qvf)
        list(APPEND ui_outputs ${MORVESSA_DEMO_GENERATED}/004/${f})
    endforeach()
    add_custom_command(OUTPUT ${ui_outputs}
        COMMAND $<TARGET_FILE:morvessa-demo-ui> ${MORVESSA_DEMO_GENERATED}
        DEPENDS morvessa-demo-ui
        COMMENT "Drawing the demo UI textures and models")
    list(APPEND demo_generated_files ${MORVESSA_DEMO_GENERATED}/004/text.csv
         ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat ${ui_outputs})
endif()

# The pictures of the result and ending-list screens, joining the "ui.ctpk" package.
if(TARGET morvessa-demo-menu-art)
    set(menu_art_outputs "")
    foreach(f ui_u_resultbg_a ui_u_resultbg_b ui_u_resultbg_c ui_u_resultbg_d ui_ending)
        list(APPEND menu_art_outputs ${MORVESSA_DEMO_GENERATED}/002/ui.package/${f}.dds)
    endforeach()
    add_custom_command(OUTPUT ${menu_art_outputs}
        COMMAND $<TARGET_FILE:morvessa-demo-menu-art> ${MORVESSA_DEMO_GENERATED}
        DEPENDS morvessa-demo-menu-art
        COMMENT "Drawing the demo result and ending pictures")
    list(APPEND demo_generated_files ${menu_art_outputs})
endif()

# The music: assets/music/tracks.txt names every row of the BGM table and holds its pieces;
# morvessa-soundgen writes the table and the pieces into resource/005.
if(TARGET morvessa-soundgen)
    set(music_source ${CMAKE_SOURCE_DIR}/assets/music/tracks.txt)
    set(music_out ${MORVESSA_DEMO_GENERATED}/005)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${music_source})
    file(STRINGS ${music_source} music_lines REGEX "^[0-9]+ +[^ ]+ +[^ ]")
    set(music_outputs ${music_out}/bgm.dat)
    foreach(line ${music_lines})
        string(REGEX MATCH "^[0-9]+ +([^ ]+)" matched "${line}")
        list(APPEND music_outputs ${music_out}/${CMAKE_MATCH_1})
    endforeach()
    list(REMOVE_DUPLICATES music_outputs)
    add_custom_command(OUTPUT ${music_outputs}
        COMMAND $<TARGET_FILE:morvessa-soundgen> music ${music_source} ${music_out}
        DEPENDS morvessa-soundgen ${music_source}
        COMMENT "Generating the demo music")
    list(APPEND demo_generated_files ${music_outputs})
endif()

# The rooms' surface textures, a dark checker and the flat normal map that goes with it, in
# the common package.
set(room_textures ${MORVESSA_DEMO_GENERATED}/002/common.package/checker.dds
                  ${MORVESSA_DEMO_GENERATED}/002/common.package/checker_n.dds)
if(TARGET morvessa-texgen)
    add_custom_command(OUTPUT ${room_textures}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/002/common.package
        COMMAND $<TARGET_FILE:morvessa-texgen> checker 16 4 181412 3c342c
                ${MORVESSA_DEMO_GENERATED}/002/common.package/checker.dds
        COMMAND $<TARGET_FILE:morvessa-texgen> flat 16 8080ff
                ${MORVESSA_DEMO_GENERATED}/002/common.package/checker_n.dds
        DEPENDS morvessa-texgen
        COMMENT "Making the demo rooms' textures")
    list(APPEND demo_generated_files ${room_textures})
endif()

# Rooms are authored as text: assets/fields/rooms/X.json becomes X.qvf and X.fld, and
# assets/fields/fieldcommon.json the props model fieldcommon.qvf, all in resource/004. The
# episode's rooms are loaded with their own name as the texture package (LoadField), so each
# gets a package "X.dat" in resource/002 holding the room textures; assets/fields/fixtures/
# holds rooms that only tests load.
if(TARGET morvessa-fieldbuild AND TARGET morvessa-texgen)
    set(field_out ${MORVESSA_DEMO_GENERATED}/004)
    file(GLOB episode_rooms CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fields/rooms/*.json)
    file(GLOB fixture_rooms CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fields/fixtures/*.json)
    foreach(room ${episode_rooms})
        get_filename_component(stem ${room} NAME_WE)
        set(room_package ${MORVESSA_DEMO_GENERATED}/002/${stem}.package)
        set(room_package_files "")
        foreach(texture ${room_textures})
            get_filename_component(texture_name ${texture} NAME)
            list(APPEND room_package_files ${room_package}/${texture_name})
        endforeach()
        add_custom_command(OUTPUT ${room_package_files}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${room_package}
            COMMAND ${CMAKE_COMMAND} -E copy ${room_textures} ${room_package}
            DEPENDS ${room_textures}
            COMMENT "Gathering the textures of demo room ${stem}")
        list(APPEND demo_generated_files ${room_package_files})
    endforeach()
    foreach(room ${episode_rooms} ${fixture_rooms})
        get_filename_component(stem ${room} NAME_WE)
        add_custom_command(OUTPUT ${field_out}/${stem}.qvf ${field_out}/${stem}.fld
            COMMAND ${CMAKE_COMMAND} -E make_directory ${field_out}
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> room ${room} ${field_out}
            DEPENDS morvessa-fieldbuild ${room}
            COMMENT "Building demo room ${stem}")
        list(APPEND demo_generated_files ${field_out}/${stem}.qvf ${field_out}/${stem}.fld)
    endforeach()
    set(common_source ${CMAKE_SOURCE_DIR}/assets/fields/fieldcommon.json)
    if(EXISTS ${common_source})
        add_custom_command(OUTPUT ${field_out}/fieldcommon.qvf
            COMMAND ${CMAKE_COMMAND} -E make_directory ${field_out}
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> common ${common_source}
                    ${field_out}/fieldcommon.qvf
            DEPENDS morvessa-fieldbuild ${common_source}
            COMMENT "Building the demo props model")
        list(APPEND demo_generated_files ${field_out}/fieldcommon.qvf)
    endif()
endif()

# The boot and title pictures: logos and title backgrounds painted from their layered source
# by morvessa-picturebuild (the logo package and four textures of the UI package).
if(TARGET morvessa-picturebuild)
    set(picture_source ${CMAKE_SOURCE_DIR}/assets/pictures/boot_and_title.json)
    set(picture_fonts serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
                      serif-bold=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
                      sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                      sans-bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    set(picture_args "")
    set(picture_font_files "")
    foreach(font ${picture_fonts})
        list(APPEND picture_args --font ${font})
        string(REGEX REPLACE "^[^=]*=" "" font_file ${font})
        list(APPEND picture_font_files ${font_file})
    endforeach()
    set(picture_outputs "")
    foreach(f logo.package/logo_kestrune.dds logo.package/logo_brimlark.dds
              logo.package/logo_tolvane.dds ui.package/ui_u_bg0.dds ui.package/ui_l_bg0.dds
              ui.package/ui_logo.dds ui.package/ui_u_bg0_sub.dds)
        list(APPEND picture_outputs ${MORVESSA_DEMO_GENERATED}/002/${f})
    endforeach()
    add_custom_command(OUTPUT ${picture_outputs}
        COMMAND $<TARGET_FILE:morvessa-picturebuild> ${picture_source} ${MORVESSA_DEMO_GENERATED}
                ${picture_args}
        DEPENDS morvessa-picturebuild ${picture_source} ${picture_font_files}
        COMMENT "Painting the demo logos and title pictures")
    list(APPEND demo_generated_files ${picture_outputs})
endif()

# Sprite projects: assets/sprites/<project>.json is baked into <project>.ssbp (resource/004)
# and its painted cell map <project>.dds, which joins the texture package named beside the
# project (resource/002). The post effect's noise and vignette join the common package.
set(MORVESSA_SPRITE_PROJECTS
    cha_00:character ene_000:enemy ene_010:enemy ene_020:enemy ene_030:enemy ene_050:enemy
    ui_gameover:ui)
if(TARGET morvessa-ssbake AND TARGET morvessa-texgen)
    foreach(entry ${MORVESSA_SPRITE_PROJECTS})
        string(REPLACE ":" ";" fields ${entry})
        list(GET fields 0 project)
        list(GET fields 1 package)
        set(source ${CMAKE_SOURCE_DIR}/assets/sprites/${project}.json)
        set(baked ${MORVESSA_DEMO_GENERATED}/004/${project}.ssbp)
        set(images ${MORVESSA_DEMO_GENERATED}/002/${package}.package)
        add_custom_command(OUTPUT ${baked} ${images}/${project}.dds
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/004 ${images}
            COMMAND $<TARGET_FILE:morvessa-ssbake> ${source} ${baked} --images ${images}
            DEPENDS morvessa-ssbake ${source}
            COMMENT "Baking sprite project ${project}")
        list(APPEND demo_generated_files ${baked} ${images}/${project}.dds)
    endforeach()
    set(common ${MORVESSA_DEMO_GENERATED}/002/common.package)
    add_custom_command(OUTPUT ${common}/noize.dds ${common}/vignette.dds
        COMMAND ${CMAKE_COMMAND} -E make_directory ${common}
        COMMAND $<TARGET_FILE:morvessa-texgen> noise 128 20240601 ${common}/noize.dds
        COMMAND $<TARGET_FILE:morvessa-texgen> vignette 256 ${common}/vignette.dds
        DEPENDS morvessa-texgen
        COMMENT "Making the post effect's textures")
    list(APPEND demo_generated_files ${common}/noize.dds ${common}/vignette.dds)
endif()

# Area maps are authored as text: assets/areamaps/mapN.json becomes mapN.qvf in
# resource/004 (built by morvessa-areamap).
if(TARGET morvessa-areamap)
    file(GLOB area_map_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/areamaps/map*.json)
    foreach(map_source ${area_map_sources})
        get_filename_component(stem ${map_source} NAME_WE)
        set(map_out ${MORVESSA_DEMO_GENERATED}/004/${stem}.qvf)
        add_custom_command(OUTPUT ${map_out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/004
            COMMAND $<TARGET_FILE:morvessa-areamap> ${map_source} ${map_out}
            DEPENDS morvessa-areamap ${map_source}
            COMMENT "Building demo area map ${stem}")
        list(APPEND demo_generated_files ${map_out})
    endforeach()
endif()

# The item menu's item sheet and document paper, drawn by morvessa-demo-item-menu.
if(TARGET morvessa-demo-item-menu)
    set(item_menu_outputs ${MORVESSA_DEMO_GENERATED}/002/common.package/ui_itemdialog.dds
                          ${MORVESSA_DEMO_GENERATED}/002/ui.package/ui_document.dds)
    add_custom_command(OUTPUT ${item_menu_outputs}
        COMMAND $<TARGET_FILE:morvessa-demo-item-menu> ${MORVESSA_DEMO_GENERATED}
        DEPENDS morvessa-demo-item-menu
        COMMENT "Drawing the item menu's textures")
    list(APPEND demo_generated_files ${item_menu_outputs})
endif()

# Event scripts are authored as readable script source: assets/scripts/X.script becomes X.osc
# in resource/003, joined behind common.script, the functions every field's script shares.
if(TARGET morvessa-osc)
    set(script_common ${CMAKE_SOURCE_DIR}/assets/scripts/common.script)
    file(GLOB script_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/scripts/*.script)
    list(REMOVE_ITEM script_sources ${script_common})
    foreach(script ${script_sources})
        get_filename_component(stem ${script} NAME_WE)
        set(script_out ${MORVESSA_DEMO_GENERATED}/003/${stem}.osc)
        add_custom_command(OUTPUT ${script_out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/003
            COMMAND $<TARGET_FILE:morvessa-osc> ${script_common} ${script} ${script_out}
            DEPENDS morvessa-osc ${script_common} ${script}
            COMMENT "Building demo script ${stem}")
        list(APPEND demo_generated_files ${script_out})
    endforeach()
endif()

# Sound effects are authored as text: assets/sounds/se.txt lists every row of "se.dat" with
# a recipe, and morvessa-segen synthesizes the table and its sounds into resource/005.
set(se_source ${CMAKE_SOURCE_DIR}/assets/sounds/se.txt)
if(TARGET morvessa-segen AND EXISTS ${se_source})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${se_source})
    file(STRINGS ${se_source} se_rows REGEX "^[ \t]*[0-9]+[ \t]+[a-z0-9_.]+")
    set(se_outputs ${MORVESSA_DEMO_GENERATED}/005/se.dat)
    foreach(row ${se_rows})
        string(REGEX MATCH "^[ \t]*[0-9]+[ \t]+([a-z0-9_.]+)" ignored "${row}")
        list(APPEND se_outputs ${MORVESSA_DEMO_GENERATED}/005/${CMAKE_MATCH_1})
    endforeach()
    add_custom_command(OUTPUT ${se_outputs}
        COMMAND $<TARGET_FILE:morvessa-segen> ${se_source} ${MORVESSA_DEMO_GENERATED}/005
        DEPENDS morvessa-segen ${se_source}
        COMMENT "Synthesizing the demo sound effects")
    list(APPEND demo_generated_files ${se_outputs})
endif()

if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        set(generated_here "")
        foreach(f ${demo_generated_files})
            if(f MATCHES "^${MORVESSA_DEMO_GENERATED}/${n}/")
                list(APPEND generated_here ${f})
            endif()
        endforeach()
        if(NOT EXISTS ${src} AND NOT generated_here)
            continue()
        endif()
        set(inputs "")
        if(EXISTS ${src})
            file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
        endif()
        set(out ${MORVESSA_DEMO_DIR}/resource/${n})
        set(zip_args "")
        if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
        endif()

        # Package folders, from the sources and from the generated files.
        set(package_names "")
        if(EXISTS ${src})
            file(GLOB packages LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*.package)
            foreach(package ${packages})
                get_filename_component(folder ${package} NAME)
                list(APPEND package_names ${folder})
            endforeach()
        endif()
        foreach(f ${generated_here})
            file(RELATIVE_PATH rel ${MORVESSA_DEMO_GENERATED}/${n} ${f})
            if(rel MATCHES "^([^/]+\\.package)/")
                list(APPEND package_names ${CMAKE_MATCH_1})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES package_names)

        set(pack_from ${src})
        set(stage_commands "")
        if(package_names OR generated_here)
            # Stage a copy: the sources, the generated files over them, then every package
            # folder replaced by its packed entry.
            set(pack_from ${CMAKE_BINARY_DIR}/demo-stage/${n})
            list(APPEND stage_commands
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_from})
            if(EXISTS ${src})
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${pack_from})
            endif()
            if(generated_here)
                list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy_directory
                     ${MORVESSA_DEMO_GENERATED}/${n} ${pack_from})
            endif()
            foreach(folder ${package_names})
                string(REGEX REPLACE "\\.package$" "" stem ${folder})
                list(APPEND stage_commands
                    COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from}/${folder}
                            ${pack_from}/${stem}.dat
                    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}/${folder})
            endforeach()
        endif()

        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}/resource
            ${stage_commands}
            COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from} ${out} ${zip_args}
            DEPENDS morvessa-pack ${inputs} ${generated_here}
            COMMENT "Packing demo archive resource/${n}")
        list(APPEND demo_outputs ${out})
    endforeach()
endif()
add_custom_target(demo_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}
    DEPENDS ${demo_outputs})
