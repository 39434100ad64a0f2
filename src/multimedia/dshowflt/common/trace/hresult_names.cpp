/*
 * Turns a result code into text for the trace lines. The code goes through four steps, and the
 * first that fits answers: the Winsock range, handed on to the Winsock names; the table of known
 * codes; the raster range, shown as a negative number; and plain hexadecimal for whatever is left.
 * The table is constant data, and the last two steps write into a buffer that belongs to the
 * calling thread.
 */
#include <dshow.h>
#include <nserror.h>
#include <urlmon.h>

// Needs the Windows types that the headers above bring.
#include <delayimp.h>

#include "src/multimedia/dshowflt/common/system/text.h"
#include "src/multimedia/dshowflt/common/trace/code_table.h"

namespace {

// Both bounds are inclusive. The upper half 0x8007 marks a failure that wraps a Win32 error, whose
// number fills the lower half. HRESULT_FROM_WIN32(10054) gives 0x80072746, which falls inside,
// while 0x80070005, access denied, lies below and is left to the table.
constexpr std::uint32_t kFirstWinsockResult = 0x80072710;  // Winsock error 10000.
constexpr std::uint32_t kLastWinsockResult = 0x80072EDF;   // Winsock error 11999.
// The offset from this value is the raster error's number without its sign, so the range covers 0
// to 4095. The family's codes in the table share the upper half 0x8005 but end at 0x80050061, so
// the two do not collide.
constexpr std::uint32_t kFirstRasterResult = 0x8005F000;
constexpr std::uint32_t kLastRasterResult = 0x8005FFFF;

// The size 121 is the number of entries listed, so adding or removing one changes it too. The
// entries as written do not ascend from end to end: the family's codes start again at 2 after the
// delay-load errors. Being constexpr, the table is ready before the constructor of any static
// runs, and statics may trace. The two VcppException values are codes of structured exceptions
// that the delay-load helper raises, not HRESULTs; they fit here because the lookup takes just a
// 32-bit number.
constexpr CodeTable<121> kHResultNames({
    CODE_NAME(S_OK),
    CODE_NAME(S_FALSE),
    CODE_NAME_AND(MK_S_ASYNCHRONOUS, " - The binding will complete later"),
    CODE_NAME(VFW_S_STATE_INTERMEDIATE),
    CODE_NAME(VFW_S_CANT_CUE),
    CODE_NAME(E_NOTIMPL),
    CODE_NAME(E_NOINTERFACE),
    CODE_NAME(E_POINTER),
    CODE_NAME(E_ABORT),
    CODE_NAME(E_FAIL),
    CODE_NAME(E_UNEXPECTED),
    CODE_NAME(RPC_E_TIMEOUT),
    CODE_NAME(MK_E_UNAVAILABLE),
    CODE_NAME(VFW_E_INVALIDMEDIATYPE),
    CODE_NAME(VFW_E_NO_ACCEPTABLE_TYPES),
    CODE_NAME(VFW_E_INVALID_DIRECTION),
    CODE_NAME(VFW_E_BUFFER_OVERFLOW),
    CODE_NAME(VFW_E_BUFFERS_OUTSTANDING),
    CODE_NAME(VFW_E_NOT_COMMITTED),
    CODE_NAME(VFW_E_STATE_CHANGED),
    CODE_NAME(VFW_E_NOT_STOPPED),
    CODE_NAME(VFW_E_WRONG_STATE),
    CODE_NAME(VFW_E_TYPE_NOT_ACCEPTED),
    CODE_NAME(VFW_E_SAMPLE_REJECTED),
    CODE_NAME(VFW_E_SAMPLE_REJECTED_EOS),
    CODE_NAME(VFW_E_TIMEOUT),
    CODE_NAME(VFW_E_INVALID_MEDIA_TYPE),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)),
    CODE_NAME(E_ACCESSDENIED),
    CODE_NAME(E_HANDLE),
    CODE_NAME(E_OUTOFMEMORY),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT)),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_READ_FAULT)),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)),
    CODE_NAME(E_INVALIDARG),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)),
    CODE_NAME(HRESULT_FROM_WIN32(ERROR_NOACCESS)),
    CODE_NAME_AND(NS_E_CONNECTION_FAILURE, " - The connection to the server failed"),
    CODE_NAME_AND(NS_E_INVALID_REQUEST, " - The request is not valid in this state"),
    CODE_NAME_AND(NS_E_INVALID_DATA, " - The data is invalid or corrupt"),
    CODE_NAME_AND(NS_E_INVALID_STREAM, " - The stream is not valid"),
    {0xC00D0807, "ASF_E_BADMEDIATYPE - The media type is not valid"},
    CODE_NAME_AND(NS_E_LICENSE_REQUIRED, " - The content needs a licence"),
    CODE_NAME_AND(NS_E_INVALID_PUSH_PUBLISHING_POINT, " - The publishing point is not valid"),
    CODE_NAME_AND(NS_E_DRM_DEBUGGING_NOT_ALLOWED, " - Protected content forbids a debugger"),
    CODE_NAME_AND(NS_E_INTERNAL_SERVER_ERROR, " - The server has failed"),
    CODE_NAME_AND(NS_E_SERVER_UNAVAILABLE, " - The server is not available"),
    CODE_NAME_AND(NS_E_REFUSED_BY_SERVER, " - The server refused the request"),
    CODE_NAME_AND(NS_E_INCOMPATIBLE_SERVER, " - The server is not compatible"),
    CODE_NAME_AND(NS_E_PUSH_CANNOTCONNECT, " - The push server cannot be reached"),
    CODE_NAME_AND(NS_E_INCOMPATIBLE_PUSH_SERVER, " - The server does not accept a push"),
    CODE_NAME_AND(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND),
                  " - A delay-loaded module was not found"),
    CODE_NAME_AND(VcppException(ERROR_SEVERITY_ERROR, ERROR_PROC_NOT_FOUND),
                  " - A delay-loaded function was not found"),

    // The family's own codes.
    {0x00000002, "S_RESYNC"},
    {0x00000003, "S_SEND_EOS"},
    {0x00000004, "S_EOS_SENT"},
    {0x00000005, "S_SIZECHANGED"},
    {0x00000006, "S_FORWARD"},
    {0x00000007, "S_INCOMPLETESYNC"},
    {0x00000008, "S_EXCEPTION"},
    {0x00000009, "S_CHANGEPINTYPE"},
    {0x0000000A, "S_OFFSETADJUSTED"},
    {0x00050024, "ZPMM_S_DVR_WAITING"},
    {0x00050048,
     "ZPMM_S_RESPONSE_PENDING - The response to the RTSP command has been sent or will be sent "
     "later."},
    {0x00050055,
     "ZPMM_S_WRONG_STATE - The change was successful, but will take effect the next time you run "
     "the graph"},
    {0x80050013, "ZPMM_E_INVALID_DATA"},
    {0x80050014, "ZPMM_E_INVALID_HEADER"},
    {0x80050015, "ZPMM_E_DISABLED"},
    {0x80050016, "ZPMM_E_INVALID_VERSION"},
    {0x80050017, "ZPMM_E_STILLIMAGE_LOCKED"},
    {0x80050020, "ZPMM_E_DVR_DISCARDED_DATA - You are trying to read discarded data"},
    {0x80050021, "ZPMM_E_DVR_NO_RECORDINGS - There are no recordings in the stub file"},
    {0x80050022, "ZPMM_E_DVR_CORRUPT_STUB_FILE - The stub file is corrupt"},
    {0x80050023, "ZPMM_E_DVR_STOPPED - The DVR has stopped writing data"},
    {0x80050025, "ZPMM_E_DVR_CHANGING_ATTRIBUTES - The DVR sink is changing attributes"},
    {0x80050026, "ZPMM_E_DVR_SUSPENDED - Reading for current sample is temporarily suspended"},
    {0x80050027, "ZPMM_E_DVR_RECORDINGINUSE - The recording I am trying to create is in use"},
    {0x80050030,
     "ZPMM_E_RTSP_PARSING_STREAM - An error has occurred parsing the stream description"},
    {0x80050031, "ZPMM_E_RTSP_DESCRIBE_FAILED - The DESCRIBE RTSP command has failed"},
    {0x80050032, "ZPMM_E_RTSP_SETUP_FAILED - The SETUP RTSP command has failed"},
    {0x80050033, "ZPMM_E_RTSP_PLAY_FAILED - The PLAY RTSP command has failed"},
    {0x80050034, "ZPMM_E_RTSP_PAUSE_FAILED - The PAUSE RTSP command has failed"},
    {0x80050035, "ZPMM_E_RTSP_TEARDOWN_FAILED - The TEARDOWN RTSP command has failed"},
    {0x80050036, "ZPMM_E_RTSP_OPTIONS_FAILED - The OPTIONS RTSP command has failed"},
    {0x80050037,
     "ZPMM_E_RTSP_UNAUTHORIZED - The command failed due to bad username and/or password"},
    {0x80050038, "ZPMM_E_RTSP_RECONNECT - Internal use - reconnect to the server"},
    {0x80050039, "ZPMM_E_RTSP_URL_NOT_FOUND - The RTSP server does not contain this URL"},
    {0x8005003A,
     "ZPMM_E_RTSP_BAD_MEDIATYPE - The RTSP server is unable of streaming this type of file. This "
     "error is generated by the server, not the ZEPH filter."},
    {0x8005003B,
     "ZPMM_E_BAD_MULTICAST_ADDRESS - The RTSP server did not choose a valid multicast address."},
    {0x8005003C,
     "ZPMM_E_BAD_URL_OPTION - One of the options passed through the URL (eg: transport) is "
     "invalid."},
    {0x8005003D,
     "ZPMM_E_BAD_INTERLEAVE_OPTION - The RTSP server did assign a valid interleave option."},
    {0x8005003E,
     "ZPMM_E_HTTP_GET_FAILED - The HTTP GET command has failed - the RTSP server probably doesn't "
     "support the HTTP mode"},
    {0x8005003F,
     "ZPMM_E_SERVER_NOT_RESPONDING - The server is not responding. A reconnection is advisable."},
    {0x80050040, "ZPMM_E_ITEM_NOT_FOUND - The item was not found."},
    {0x80050041,
     "ZPMM_E_TOO_MANY_CONNECTIONS - The maximum number of connections has been exceeded."},
    {0x80050042, "ZPMM_E_NO_MEDIA - No media handler is available."},
    {0x80050043, "ZPMM_E_BAD_COMMAND - Bad RTSP Command."},
    {0x80050045, "ZPMM_E_FIELD_NOT_FOUND - The field was not found."},
    {0x80050046, "ZPMM_E_SESSION_NOT_FOUND - The session was not found."},
    {0x80050047, "ZPMM_E_OPTION_NOT_SUPPORTED - The RTSP option is not supported."},
    {0x80050049, "ZPMM_E_USER_EXISTS - A user already exists with a different password"},
    {0x8005004A, "ZPMM_E_AUTHENTICATION_REQUIRED - Authentication is required"},
    {0x80050050, "ZPMM_E_CUDA_DEVICE_NOT_AVAILABLE - CUDA device is not available"},
    {0x80050051,
     "ZPMM_E_SSE4_NOT_AVAILABLE - This codec/filter/feature requires processors with SSE4 "
     "capabilities"},
    {0x80050052,
     "ZPMM_E_ABORT_WAIT_RESET_SOURCE - The wait for data was aborted by calling ResetSource"},
    {0x80050053, "ZPMM_E_ABORT_WAIT_STOP - The wait for data was aborted by calling Stop"},
    {0x80050054, "ZPMM_E_NO_SAMPLE_RETRY - Internal H264 decoder error"},
    {0x80050056,
     "ZPMM_E_CUDA_OLD_VERSION - The CUDA engine is too old. Install a newer version of the display "
     "driver"},
    {0x80050057, "ZPMM_E_CUDA_ERROR - An unspecified CUDA error has occurred"},
    {0x80050058,
     "ZPMM_E_CUDA_TOO_MANY_CONTEXTS - Internal - There are too many active CUDA contexts"},
    {0x80050059, "ZPMM_E_MAX_PINS_EXCEEDED - Internal - The maximum number of pins was exceeded"},
    {0x8005005A, "ZPMM_E_CUDA_DEVICE_CRASHED - The CUDA device crashed, so it will be disabled"},
    {0x8005005B,
     "ZPMM_E_CUDA_NVCUVENC_MISSING - NVCUVENC.DLL is missing, so the old NVCUVENC CUDA compression "
     "is not available"},
    {0x8005005C,
     "ZPMM_E_WMVCORE_MISSING - WMVCORE.DLL is missing. Install Windows Media Player to correct "
     "this"},
    {0x8005005D, "ZPMM_E_MULTIPASS_NOT_SUPPORTED - Multipass encoding is not supported"},
    {0x8005005F,
     "ZPMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE - The MPEG-2 stream is not DICOM compatible (Set "
     "compatibility to IGNORE to resolve)"},
    {0x80050060, "ZPMM_E_SCRAMBLED_CONTENT - The MPEG-2 streams are scrambled (encrypted)"},
    {0x80050061, "ZPMM_E_TOO_MANY_CONVERSIONS - Too many color space conversions"},
    {0xFEDCBA97, "E_ABORTED_BY_THIS_FILTER"},
    {0xFEDCBA98, "E_ABORTED_BY_DOWNSTREAM_FILTER"},
});

}  // namespace

// Small success codes are read as the family's own. A bare Win32 error must go through
// HRESULT_FROM_WIN32 first: error 2, file not found, would otherwise be named S_RESYNC instead of
// matching the entry for 0x80070002.
const char* GetHResultName(HRESULT hr) {
    const auto code = static_cast<std::uint32_t>(hr);
    // This test comes before the table, so a table entry with a code in this range would never be
    // reached.
    if (code >= kFirstWinsockResult && code <= kLastWinsockResult) {
        // HRESULT_CODE keeps the lower 16 bits, which are the Winsock number itself: 0x80072746
        // becomes 10054, WSAECONNRESET.
        return GetWinsockErrorName(HRESULT_CODE(hr));
    }
    // The table is asked before the raster range, so an entry added for one raster code would take
    // precedence over the numbered text below. Zero is an ordinary code here and finds S_OK.
    if (const char* name = kHResultNames.Find(code)) return name;

    // A pointer to this buffer holds its text until the same thread formats another unlisted code.
    // Two such results in one argument list would both show the text written last, so a caller
    // that needs both must copy the first. Other threads write to their own buffers, but the
    // pointer must not be used after its thread has ended.
    thread_local char text[100];
    if (code >= kFirstRasterResult && code <= kLastRasterResult) {
        // The difference is unsigned, so it becomes an int before it is negated: 0x8005F005 less
        // 0x8005F000 is 5, shown as -5.
        return FormatText(text, "ZEPHWORKS Raster Error (%d)",
                          -static_cast<int>(code - kFirstRasterResult));
    }
    // Padding to eight digits keeps the usual form of a result code: 0x80040154 appears unchanged,
    // and 0x10 becomes 0x00000010.
    return FormatText(text, "0x%08X", code);
}
