# The brand script generator: a description gives the script with its keys in
# order and its texts escaped; a description with a missing, unknown or
# ill-typed key, or another version than the project's, stops the build's
# configuration with a message naming the key.
#
#   cmake -DGENERATOR=<cmake/BrandConfig.cmake> -DWORK=<folder> -P BrandConfigTest.cmake

cmake_minimum_required(VERSION 3.25)
set(valid [=[{
    "appName": "Telvanta", "companyName": "Telvanta \"Labs\"", "version": "1.1.4",
    "copyright": "(c) Telvanta \\ all rights", "supportEmail": "help@telvanta.test", "supportUrl": "",
    "website": "", "colorPrimary": "#1976D2", "colorPrimaryDark": "#0D47A1", "colorAccent": "#FF9800",
    "colorCallGreen": "#27AE60", "colorCallRed": "#C0392B", "sipServer": "", "sipTransport": "UDP",
    "outboundProxy": "", "regExpiry": 300
}]=])

file(MAKE_DIRECTORY "${WORK}")
set(failures "")

# Runs the generator in a process of its own; sets `result` and `output`.
function(generate description)
    file(WRITE "${WORK}/brand.json" "${description}")
    file(REMOVE "${WORK}/brand_config.js")
    file(WRITE "${WORK}/driver.cmake"
        "cmake_minimum_required(VERSION 3.25)\ninclude(\"${GENERATOR}\")\ntelvanta_generate_brand_config(\"${WORK}/brand.json\" \"${WORK}/brand_config.js\" 1.1.4)\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/driver.cmake"
        RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_VARIABLE out)
    # CMake wraps its messages: one blank for every run of white space.
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
    set(result ${code} PARENT_SCOPE)
    set(output "${text}" PARENT_SCOPE)
endfunction()

function(expect_rejected name description message)
    generate("${description}")
    if(result EQUAL 0 OR NOT output MATCHES "${message}" OR EXISTS "${WORK}/brand_config.js")
        set(failures "${failures}\n${name}: expected a refusal matching '${message}', got ${result}: ${output}" PARENT_SCOPE)
    endif()
endfunction()

# The valid description.
generate("${valid}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "a valid description was refused: ${output}")
endif()
file(STRINGS "${WORK}/brand_config.js" lines)
set(expected
    ".pragma library"
    "var appName = \"Telvanta\";"
    "var companyName = \"Telvanta \\\"Labs\\\"\";"
    "var version = \"1.1.4\";"
    "var copyright = \"(c) Telvanta \\\\ all rights\";"
    "var supportEmail = \"help@telvanta.test\";"
    "var supportUrl = \"\";"
    "var website = \"\";"
    "var colorPrimary = \"#1976D2\";"
    "var colorPrimaryDark = \"#0D47A1\";"
    "var colorAccent = \"#FF9800\";"
    "var colorCallGreen = \"#27AE60\";"
    "var colorCallRed = \"#C0392B\";"
    "var sipServer = \"\";"
    "var sipTransport = \"UDP\";"
    "var outboundProxy = \"\";"
    "var regExpiry = 300;")
list(FILTER lines EXCLUDE REGEX "^//|^$")
if(NOT lines STREQUAL expected)
    string(REPLACE ";" "\n" got "${lines}")
    set(failures "${failures}\nvalid description gave:\n${got}")
endif()

string(REPLACE "\"colorAccent\": \"#FF9800\"," "" missing "${valid}")
expect_rejected("missing key" "${missing}" "missing key \"colorAccent\"")
string(REPLACE "\"website\": \"\"," "\"website\": \"\", \"webSite\": \"x\"," unknown "${valid}")
expect_rejected("unknown key" "${unknown}" "unknown key \"webSite\"")
string(REPLACE "#1976D2" "blue" named "${valid}")
expect_rejected("colour by name" "${named}" "colorPrimary\" must be a colour")
string(REPLACE "#1976D2" "#1976D2FF" long "${valid}")
expect_rejected("colour with alpha" "${long}" "colorPrimary\" must be a colour")
string(REPLACE "\"regExpiry\": 300" "\"regExpiry\": \"300\"" text "${valid}")
expect_rejected("expiry as text" "${text}" "regExpiry\" must be a whole number")
string(REPLACE "\"regExpiry\": 300" "\"regExpiry\": 0" zero "${valid}")
expect_rejected("expiry zero" "${zero}" "regExpiry\" must be a whole number")
string(REPLACE "\"appName\": \"Telvanta\"" "\"appName\": 7" number "${valid}")
expect_rejected("name as a number" "${number}" "appName\" must be a string")
string(REPLACE "\"version\": \"1.1.4\"" "\"version\": \"1.1.5\"" version "${valid}")
expect_rejected("other version" "${version}" "differs from the project's 1.1.4")
string(REPLACE "\"supportUrl\": \"\"" "\"supportUrl\": \"a\\nb\"" newline "${valid}")
expect_rejected("line break" "${newline}" "supportUrl\" holds a line break")
expect_rejected("not an object" "[1, 2]" "not a JSON object")

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "brand script generator: all cases passed")
