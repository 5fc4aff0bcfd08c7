# The season that `qor-db sample` builds its fixtures from, compiled into the
# target that writes the folder, so that the tool reads no data file at run time.
set(QOR_SAMPLE_SEASON_JSON ${CMAKE_CURRENT_LIST_DIR}/data/en.1-2025-26.json)
set(QOR_SAMPLE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)

# Adds qor::dbtool::kSampleSeason / kSampleSeasonSize to target.
function(qor_embed_sample_season target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/SampleSeasonData.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${QOR_SAMPLE_SEASON_JSON} -DOUT=${out} -P ${QOR_SAMPLE_EMBED_SCRIPT}
    DEPENDS ${QOR_SAMPLE_SEASON_JSON} ${QOR_SAMPLE_EMBED_SCRIPT}
    COMMENT "Embedding the sample season"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
