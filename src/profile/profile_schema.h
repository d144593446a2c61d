#pragma once

#include <optional>
#include <string>

// What the table of profile fields says, for people and for tools: the JSON Schema shipped as
// docs/profile.schema.json and the field list of docs/tarselctl.md. Tests check that both files
// hold exactly this; tarsel-profile-docs writes them.
namespace tarsel {

// The schema (JSON Schema 2020-12) of a profile document, laid out with two spaces, ending in a
// line feed. It takes every document that loads; a few rules it cannot say (a text's length in
// UTF-8 bytes, the iButton filter's start below its end) are left to loading and named in its
// descriptions.
std::string ProfileJsonSchema();

// The Markdown table of the fields, one row per field ("trackN" for the three tracks).
std::string ProfileFieldList();

// The lines around the field list in a Markdown document.
inline constexpr const char* kFieldListStart =
    "<!-- The field list is made from src/profile/profile_fields.cpp by tarsel-profile-docs; edit "
    "it there. -->";
inline constexpr const char* kFieldListEnd = "<!-- End of the field list. -->";

// document with the lines between kFieldListStart and kFieldListEnd replaced by
// ProfileFieldList(); nullopt when it lacks either line.
std::optional<std::string> WithFieldList(const std::string& document);

}  // namespace tarsel
