# Sources of the annotation files' core (writer, reader, save records) and
# their tests, relative to the project root.
set(VELD_ANNOTATION_XML_CORE_SOURCES
)
set(VELD_ANNOTATION_XML_CORE_TESTS
)
