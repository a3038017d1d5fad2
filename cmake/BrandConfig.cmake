# The brand script brand_config.js, written when the build is configured from
# a brand description (resources/brand.json). The script's keys, their order
# and their kinds are fixed here; a description that lacks a key, adds an
# unknown one or gives a value of the wrong kind stops the configuration.
#
#   telvanta_generate_brand_config(<description.json> <output.js> <expected version>)

set(TELVANTA_BRAND_KEYS
    appName companyName version copyright supportEmail supportUrl website
    colorPrimary colorPrimaryDark colorAccent colorCallGreen colorCallRed
    sipServer sipTransport outboundProxy regExpiry)

function(telvanta_generate_brand_config description output expected_version)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${description}")
    file(READ "${description}" json)
    cmake_path(GET description FILENAME description_name)

    string(JSON root_type ERROR_VARIABLE error TYPE "${json}")
    if(error OR NOT root_type STREQUAL "OBJECT")
        message(FATAL_ERROR "${description}: not a JSON object ${error}")
    endif()
    string(JSON member_count LENGTH "${json}")
    math(EXPR last "${member_count} - 1")
    foreach(index RANGE ${last})
        string(JSON member MEMBER "${json}" ${index})
        if(NOT member IN_LIST TELVANTA_BRAND_KEYS)
            message(FATAL_ERROR "${description}: unknown key \"${member}\"")
        endif()
    endforeach()

    set(script ".pragma library\n")
    string(APPEND script "// Generated from ${description_name} when the build is configured: edit that file, not this one.\n\n")
    foreach(key IN LISTS TELVANTA_BRAND_KEYS)
        string(JSON type ERROR_VARIABLE error TYPE "${json}" ${key})
        if(error)
            message(FATAL_ERROR "${description}: missing key \"${key}\"")
        endif()
        string(JSON value GET "${json}" ${key})
        if(key STREQUAL "regExpiry")
            if(NOT type STREQUAL "NUMBER" OR NOT value MATCHES "^[1-9][0-9]*$")
                message(FATAL_ERROR "${description}: \"${key}\" must be a whole number of seconds above 0")
            endif()
            string(APPEND script "var ${key} = ${value};\n")
            continue()
        endif()
        if(NOT type STREQUAL "STRING")
            message(FATAL_ERROR "${description}: \"${key}\" must be a string")
        endif()
        if(key MATCHES "^color" AND NOT value MATCHES "^#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
            message(FATAL_ERROR "${description}: \"${key}\" must be a colour written #RRGGBB, not \"${value}\"")
        endif()
        # One line of text each: a line break or a tab has no place in a name or an address.
        string(REGEX MATCH "[\n\r\t]" control "${value}")
        if(control)
            message(FATAL_ERROR "${description}: \"${key}\" holds a line break or a tab")
        endif()
        string(REPLACE "\\" "\\\\" value "${value}")
        string(REPLACE "\"" "\\\"" value "${value}")
        string(APPEND script "var ${key} = \"${value}\";\n")
    endforeach()

    string(JSON version GET "${json}" version)
    if(NOT version STREQUAL expected_version)
        message(FATAL_ERROR "${description}: version \"${version}\" differs from the project's ${expected_version}")
    endif()

    # Rewritten only when it changes, so a reconfiguration recompiles nothing.
    file(WRITE "${output}.tmp" "${script}")
    configure_file("${output}.tmp" "${output}" COPYONLY)
    file(REMOVE "${output}.tmp")
endfunction()
