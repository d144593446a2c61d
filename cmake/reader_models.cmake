# The reader models of src/readers/reader_models.def, for what the build writes from them: the udev
# rule and the AppStream metainfo's modalias lines. The C++ side includes the same file, so the
# programs and the packaging cannot name different readers.
# Sets out_var to the models in table order, each as "name;VENDOR;PRODUCT" joined by "|"
# (VENDOR and PRODUCT: four upper-case hexadecimal digits). A line the C++ side would read but
# this does not understand stops the configuration.
function(tarsel_reader_models out_var)
    cmake_path(SET TARSEL_READER_MODELS_FILE NORMALIZE
               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/readers/reader_models.def)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARSEL_READER_MODELS_FILE})
    file(STRINGS ${TARSEL_READER_MODELS_FILE} lines)
    set(models "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(//.*)?$")
            continue()
        endif()
        if(NOT line MATCHES "^TARSEL_READER_MODEL\\(([a-z0-9]+), ([0-9A-F][0-9A-F][0-9A-F][0-9A-F]), ([0-9A-F][0-9A-F][0-9A-F][0-9A-F])\\)$")
            message(FATAL_ERROR "${TARSEL_READER_MODELS_FILE}: a line not of the form "
                                "TARSEL_READER_MODEL(name, VVVV, PPPP): ${line}")
        endif()
        list(APPEND models "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
    endforeach()
    if(models STREQUAL "")
        message(FATAL_ERROR "${TARSEL_READER_MODELS_FILE} names no reader model")
    endif()
    set(${out_var} ${models} PARENT_SCOPE)
endfunction()

# The udev rule's lines (sysfs gives the IDs in lower case; the nodes go to the group
# TARSEL_READERS_GROUP as well as to the seat's user) and the metainfo's modalias lines
# (the kernel's modalias has them in upper case), one per model.
function(tarsel_reader_model_lines udev_var modalias_var)
    tarsel_reader_models(models)
    set(udev "")  # its lines without the last line feed: the rule's template ends there
    set(modalias "")
    foreach(model IN LISTS models)
        string(REPLACE "|" ";" fields "${model}")
        list(GET fields 1 vendor)
        list(GET fields 2 product)
        string(TOLOWER ${vendor} vendor_lower)
        string(TOLOWER ${product} product_lower)
        list(APPEND udev "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"${vendor_lower}\", ATTRS{idProduct}==\"${product_lower}\", TAG+=\"uaccess\", GROUP=\"${TARSEL_READERS_GROUP}\", MODE=\"0660\"")
        string(APPEND modalias "    <modalias>usb:v${vendor}p${product}d*</modalias>\n")
    endforeach()
    list(JOIN udev "\n" udev)
    set(${udev_var} "${udev}" PARENT_SCOPE)
    set(${modalias_var} "${modalias}" PARENT_SCOPE)
endfunction()
