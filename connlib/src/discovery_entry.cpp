// Conn_SelectDeviceEnable: the device search behind the C interface.
#include <exception>

#include "LinkCore.h"
#include "orin/connlib/discovery.h"
#include "orin/platform/debug.h"

extern "C" LINKCORE_API int32_t Conn_SelectDeviceEnable(int kind, ConnDeviceList* list) {
  if (!list || !list->append) return ATCM_RETURN_NOANSWER;
  try {
    auto append = [list](const ConnCommData& record) { list->append(list->context, &record); };
    return orin::connlib::SearchPhones(kind, append).result;
  } catch (const std::exception& error) {
    // Nothing may leave the library: the search just finds nothing.
    orin::platform::OutputDebugString(std::string("[LINKCORE] device search failed: ") +
                                      error.what());
    return ATCM_RETURN_NOANSWER;
  } catch (...) {
    orin::platform::OutputDebugString("[LINKCORE] device search failed");
    return ATCM_RETURN_NOANSWER;
  }
}
