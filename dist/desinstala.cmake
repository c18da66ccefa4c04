# Removes every file an install wrote, as listed in CMake's install manifest
# (cmake -DMANIFESTO=... -P desinstala.cmake), under $DESTDIR as the install
# was; then the folders of the game's own that this left empty. Shared
# folders (share/applications, the icon theme's) stay, and so does whatever
# is in players' homes: the install never wrote there.
if(NOT EXISTS "${MANIFESTO}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFESTO} does not exist (run make install first)")
endif()
set(raiz "$ENV{DESTDIR}")
file(STRINGS "${MANIFESTO}" arquivos)
set(pastas)
foreach(arquivo IN LISTS arquivos)
    set(real "${raiz}${arquivo}")
    if(EXISTS "${real}" OR IS_SYMLINK "${real}")
        message(STATUS "Removing ${real}")
        file(REMOVE "${real}")
        if(EXISTS "${real}" OR IS_SYMLINK "${real}")
            message(FATAL_ERROR "Could not remove ${real}")
        endif()
    endif()
    get_filename_component(pasta "${arquivo}" DIRECTORY)
    list(APPEND pastas "${pasta}")
endforeach()

# The game's folders are those named cromavel and what lies inside them.
list(REMOVE_DUPLICATES pastas)
foreach(pasta IN LISTS pastas)
    while(pasta MATCHES "/cromavel(/|$)" AND IS_DIRECTORY "${raiz}${pasta}")
        file(GLOB resta "${raiz}${pasta}/*" "${raiz}${pasta}/.*")
        if(resta)
            break()
        endif()
        file(REMOVE_RECURSE "${raiz}${pasta}")  # empty, as just seen
        get_filename_component(pasta "${pasta}" DIRECTORY)
    endwhile()
endforeach()
file(REMOVE "${MANIFESTO}")
