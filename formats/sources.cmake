# Sources of the annotation files' core (writer, reader, save records) and
# their tests, relative to the project root.
set(VELD_ANNOTATION_XML_CORE_SOURCES
  formats/annotation_reader.cpp
  formats/number_text.cpp
  formats/xml_text.cpp
  formats/annotation_writer.cpp
  formats/save_records.cpp
  formats/page_types.cpp
  formats/page_document.cpp
  formats/page_reader.cpp
  formats/page_writer.cpp
  formats/coco_writer.cpp
  formats/format_table.cpp
)
set(VELD_ANNOTATION_XML_CORE_TESTS
  tests/core/annotation_reader_test.cpp
  tests/core/annotation_writer_test.cpp
  tests/core/save_records_test.cpp
  tests/core/load_annotations_test.cpp
  tests/core/lossless_reload_test.cpp
  tests/core/hostile_annotation_files_test.cpp
  tests/core/regions_left_out_test.cpp
  tests/core/load_rules_test.cpp
  tests/core/xml_text_test.cpp
  tests/core/page_xml_test.cpp
  tests/core/format_table_test.cpp
)
