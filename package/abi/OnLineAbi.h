/*
 * Entry points of an online module ("online/<name>.so").
 *
 * An online module hands test results to an outside network service. The
 * caller loads it by a plain name found in the program's "online" folder and
 * looks up the three entries below. Every call comes from the one
 * user-interface thread.
 *
 * Text is UTF-8, zero-terminated. Lists cross the boundary through callbacks,
 * so no memory is ever freed on the other side: a module fills a caller's list
 * with clear()/append() and sets a caller's text with set(); the pointers it
 * receives are valid only during the call. Booleans are one byte, non-zero
 * meaning true.
 */
#ifndef OSTRANA_ONLINE_ABI_H
#define OSTRANA_ONLINE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ONLINE_EXPORT __attribute__((visibility("default")))

/* A caller's text list that the module fills. */
typedef struct OnLineTextList
{
    void* context;
    void (*clear)(void* context);
    void (*append)(void* context, const char* text);
} OnLineTextList;

/* A caller's text that the module sets. */
typedef struct OnLineText
{
    void* context;
    void (*set)(void* context, const char* text);
} OnLineText;

/* The occasion of an upload: 0 on init, 1 on time, 2 single block, 3 group. */
typedef uint8_t OnLineEventType;

/*
 * "GetZHList": fills groups with the group numbers the service offers and
 * sets *flag. The answer is passed back to the caller unchanged.
 */
typedef int32_t (*OnLineGetZHListFn)(OnLineTextList* groups, uint8_t* flag);
/*
 * "DownloadParam": fills fields with the names of the fields the module
 * wants for the occasion. The answer is passed back unchanged.
 */
typedef int32_t (*OnLineDownloadParamFn)(OnLineEventType event, OnLineTextList* fields);
/*
 * "UpLoadParam": uploads one record, one value per field asked for (count
 * values). overwrite: upload even when the record exists. The module sets
 * result: an empty text means success, any other text is the failure reason
 * shown to the operator.
 */
typedef void (*OnLineUpLoadParamFn)(OnLineText* result, OnLineEventType event, const char* const* values,
                                    int32_t count, uint8_t overwrite);

#ifdef __cplusplus
}
#endif

#endif
