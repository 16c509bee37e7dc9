// The pages' templates (mustache: every {{value}} is written HTML-escaped; the
// one {{{contenido}}} takes a page already rendered) and their stylesheet.
// Built into the program, so the server needs no files beside it.
#pragma once

namespace mesarion::school::pages::templates {

extern const char* const kLayout;
extern const char* const kTable;
extern const char* const kLogin;
extern const char* const kHome;
extern const char* const kClass;
extern const char* const kQuestions;
extern const char* const kChild;
extern const char* const kContent;
extern const char* const kAdmin;
extern const char* const kMessage;
extern const char* const kStylesheet;

}  // namespace mesarion::school::pages::templates
