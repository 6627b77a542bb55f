/*
 * Entry points of a transport library ("COMDLL.so", "UDPDLL.so").
 *
 * A transport library carries the bytes between the device plug-in and the
 * loading machine's controller. It is loaded once per file name by the
 * transport loader and may serve several connections, one handle each.
 * Every call comes from the one user-interface thread; no call may block for
 * long (ReadData never waits for data).
 *
 * Booleans are one byte, non-zero meaning true. Text is UTF-8, zero-terminated.
 */
#ifndef OSTRANA_TRANSPORT_ABI_H
#define OSTRANA_TRANSPORT_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRANSPORT_EXPORT __attribute__((visibility("default")))

/* Opens a new connection object; returns its handle, 0 on failure. */
typedef uint32_t (*TransportCreateConnectFn)(void);
/* Closes the connection and frees the handle. An unknown handle is ignored. */
typedef void (*TransportFreeConnectFn)(uint32_t handle);
/*
 * Opens the link. port: the serial port number (1..) for "COM"; for "UDP" the
 * device's UDP port. settings: for "COM" "baud,parity,data bits,stop bits";
 * for "UDP" "device address;local address", each an IPv4 address, optionally
 * with ":port" (a port written there wins over the port argument).
 */
typedef uint8_t (*TransportTryConnectFn)(uint32_t handle, int32_t port, const char* settings);
/*
 * Copies the bytes that have arrived, at most capacity (and at most 32767),
 * to the start of buffer and their number to *length. Returns 1 when bytes
 * were read, 0 when none were waiting or the link is not open.
 */
typedef uint8_t (*TransportReadDataFn)(uint32_t handle, int16_t* length, uint8_t* buffer, int32_t capacity);
/* Sends length bytes; returns 1 when they were sent. */
typedef uint8_t (*TransportWriteDataFn)(uint32_t handle, int32_t length, const uint8_t* buffer);

#ifdef __cplusplus
}
#endif

#endif
