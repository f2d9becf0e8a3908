# Sources of the annotation files' core (writer, reader, save records) and
# their tests, relative to the project root.
set(VELD_ANNOTATION_XML_CORE_SOURCES
  annotation_xml/annotation_reader.cpp
  annotation_xml/number_text.cpp
  annotation_xml/xml_text.cpp
  annotation_xml/annotation_writer.cpp
  annotation_xml/save_records.cpp
  annotation_xml/load_annotations.cpp
  annotation_xml/save_command.cpp
  annotation_xml/page_types.cpp
  annotation_xml/page_document.cpp
  annotation_xml/page_reader.cpp
  annotation_xml/page_writer.cpp
  annotation_xml/coco_writer.cpp
  annotation_xml/convert_command.cpp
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
)
