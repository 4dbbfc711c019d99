# The cache that scripts/setup.sh fills: Debian source packages unpacked
# under src/, whose test data the tests read.
if(DEFINED ENV{RUVO_CACHE})
  set(RUVO_CACHE_DIR $ENV{RUVO_CACHE})
else()
  set(RUVO_CACHE_DIR /var/cache/ruvo)
endif()

# ruvo_cache_source(OUT PATTERN): the newest folder of the cache's src/ that
# matches PATTERN (e.g. giflib-*/pic); a warning and a "missing" path when
# setup has not run.
function(ruvo_cache_source out pattern)
  file(GLOB found LIST_DIRECTORIES true ${RUVO_CACHE_DIR}/src/${pattern})
  if(found)
    list(SORT found COMPARE NATURAL ORDER DESCENDING)
    list(GET found 0 newest)
  else()
    set(newest ${RUVO_CACHE_DIR}/src/missing)
    message(WARNING "${pattern} is not in ${RUVO_CACHE_DIR}/src: run scripts/setup.sh")
  endif()
  set(${out} ${newest} PARENT_SCOPE)
endfunction()
