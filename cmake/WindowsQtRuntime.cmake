# What a Windows program of the shared Qt build needs beside it to start: the Qt DLLs, the
# platform plugins (windows; offscreen for the tests), the Windows style, the compiler's own
# runtime DLLs (the Qt DLLs import them) and Qt's Chinese translations.

# The compiler's runtime DLLs, found where the compiler keeps its libraries.
function(corvanta_mingw_runtime_dlls out)
  set(found)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${dll} of ${CMAKE_CXX_COMPILER} not found")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND found "${path}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvanta_copy_windows_qt_runtime(TARGET): after each link of TARGET, the runtime beside it.
function(corvanta_copy_windows_qt_runtime target)
  corvanta_mingw_runtime_dlls(runtime)
  get_filename_component(qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  file(GLOB translations "${qt_prefix}/translations/*.qm")
  set(dir "$<TARGET_FILE_DIR:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/platforms" "${dir}/styles" "${dir}/translations"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
            $<TARGET_FILE:Qt6::Widgets> ${runtime} "${dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
            $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> "${dir}/platforms"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> "${dir}/styles"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${translations} "${dir}/translations"
    VERBATIM)
endfunction()
