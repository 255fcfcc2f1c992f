/* <folionym/folionym_doc.h> - the older name of <folionym/doc.h>, kept so
 * that hosts written as #include <folionym_doc.h> (with include/folionym on
 * their include path, as pkg-config gives it) still compile. */
#ifndef FOLIONYM_FOLIONYM_DOC_H
#define FOLIONYM_FOLIONYM_DOC_H
#include "doc.h"
#endif
