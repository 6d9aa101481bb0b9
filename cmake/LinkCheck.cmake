# Fails the configuration when a layer links what it must not:
#  - the data layer, the sales core and the payment core never reach Widgets,
#    Gui or WebEngine
#    (they run headless in tests, benchmarks and the load simulation);
#  - only the state registration windows reach WebEngine;
#  - no production target reaches the test harness or the test peers.
# Links are followed through every target's LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES (generator expressions unwrapped).

function(velno_reachable_links target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(t STREQUAL "" OR t MATCHES "^\\$<" OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      list(APPEND queue ${real})
    endif()
    get_target_property(imported ${t} IMPORTED)
    set(links "")
    if(NOT imported)
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS links ilinks)
      if(l AND NOT l MATCHES "-NOTFOUND$")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# velno_forbid_links(TARGETS t... PATTERN regex WHY text)
function(velno_forbid_links)
  cmake_parse_arguments(F "" "PATTERN;WHY" "TARGETS" ${ARGN})
  foreach(t ${F_TARGETS})
    if(NOT TARGET ${t})
      message(FATAL_ERROR "link check: no target ${t}")
    endif()
    velno_reachable_links(${t} reached)
    foreach(r ${reached})
      if(r MATCHES "${F_PATTERN}")
        message(FATAL_ERROR "link check: ${t} links ${r} (${F_WHY})")
      endif()
    endforeach()
  endforeach()
endfunction()

function(velno_check_layers)
  velno_forbid_links(TARGETS velno_db velno_sales velno_payment
    PATTERN "^Qt6::(Widgets|Gui|WebEngine.*)$|^velno_(framework|worklist|attendance|registration|payment_ui)$"
    WHY "the data layer, the sales core and the payment core run without a window")
  # Every production target of the project: libraries, the module and the host.
  get_property(dirs GLOBAL PROPERTY VELNO_PRODUCTION_DIRS)
  set(production "")
  foreach(d ${dirs})
    get_property(ts DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${ts})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "LIBRARY|EXECUTABLE" AND NOT t MATCHES "_test_|^velno_testsupport")
        list(APPEND production ${t})
      endif()
    endforeach()
  endforeach()
  velno_forbid_links(TARGETS ${production}
    PATTERN "^velno_testsupport|^velno_fake|^GTest::|^Qt6::Test$"
    WHY "production code never links the test harness or the test peers")
  set(browser "")
  foreach(t ${production})
    if(NOT t MATCHES "^velno_registration$|^velno-host$")
      list(APPEND browser ${t})
    endif()
  endforeach()
  velno_forbid_links(TARGETS ${browser}
    PATTERN "^Qt6::WebEngine|^velno_registration$"
    WHY "only the state registration lookup links the embedded browser")
endfunction()
