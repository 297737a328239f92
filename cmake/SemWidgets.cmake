# Everything below the screens must build without Qt Widgets. Checked at
# configure time over the link interface of each non-screen library.
set(KARDO_ALVOS_SEM_WIDGETS kardo_common kardo_data kardo_schema kardo_nfe kardo_processing kardo_registers
    kardo_models kardo_invoices)

foreach(alvo IN LISTS KARDO_ALVOS_SEM_WIDGETS)
    if(TARGET ${alvo})
        get_target_property(libs ${alvo} LINK_LIBRARIES)
        if(libs)
            foreach(lib IN LISTS libs)
                if(lib MATCHES "Widgets|PrintSupport")
                    message(FATAL_ERROR "${alvo} não pode depender de ${lib} (camada sem telas)")
                endif()
            endforeach()
        endif()
    endif()
endforeach()
