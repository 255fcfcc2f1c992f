/* <folionym/api.h> - the mark of an exported declaration, shared by the
 * library's headers. */
#ifndef FOLIONYM_API_H
#define FOLIONYM_API_H

/* The library is built with hidden visibility; only FOLIONYM_API
   declarations are exported. */
#ifndef FOLIONYM_API
#if defined(__GNUC__) || defined(__clang__)
#define FOLIONYM_API __attribute__((visibility("default")))
#else
#define FOLIONYM_API
#endif
#endif

#endif
