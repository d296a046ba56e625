#!/usr/bin/env python3
"""Drives every entry point of LinkCore.so through ctypes, as a program in
another language would, against the virtual phone. Usage: drive_linkcore.py BIN_DIR"""
import ctypes
import os
import subprocess
import sys
import tempfile

ATCM_RETURN_SUCCESS = 1
ATCM_RETURN_PORTFAIL = 3
ATCM_RETURN_NOINFO = 6


class ConnCommData(ctypes.Structure):
    _fields_ = [("transport", ctypes.c_int32), ("device", ctypes.c_char * 10),
                ("port", ctypes.c_char * 10), ("modem", ctypes.c_char * 10),
                ("phone", ctypes.c_char * 20), ("imei", ctypes.c_char * 26)]


APPEND = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ConnCommData))


class ConnDeviceList(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("append", APPEND)]


def check(what, got, expected):
    if got != expected:
        sys.exit(f"FAIL {what}: got {got!r}, expected {expected!r}")
    print(f"ok   {what}")


def bind(lib, name, argtypes):
    function = getattr(lib, name)
    function.argtypes = argtypes
    function.restype = ctypes.c_int32
    return function


def main(bin_dir):
    with tempfile.TemporaryDirectory(prefix="linkcore-py-") as home:
        drive(bin_dir, home)


def drive(bin_dir, home):
    os.environ["ORIN_HOME"] = home
    os.environ["ORIN_DEBUG_LOG"] = os.path.join(home, "debug.log")
    subprocess.run([os.path.join(bin_dir, "orin-reg"), "add", r"HKLM\SOFTWARE\Orin PC SUITE2\Common",
                    "/v", "ProductDir", "/d", home, "/f"], check=True)
    phone = subprocess.Popen([os.path.join(bin_dir, "orin-virtual-phone"), "--link", "usb", "--model",
                              "TAVO M100", "--imei", "356938035643809"], stdout=subprocess.PIPE, text=True)
    try:
        # The data-modem port, then the OBEX port.
        port = phone.stdout.readline().split()[0]
        obex_port = phone.stdout.readline().split()[0]
        check("ConnCommData size", ctypes.sizeof(ConnCommData), 80)
        # A plain dlopen finds the connection file without DllProcessAttach.
        lib = ctypes.CDLL(os.path.join(bin_dir, "LinkCore.so"))

        text, record = ctypes.c_char_p, ctypes.POINTER(ConnCommData)
        write_com = bind(lib, "Conn_WriteComData", [text, text, text])
        write_conn = bind(lib, "Conn_WriteConnData", [text, ctypes.c_int32])
        set_app = bind(lib, "Conn_SetConnectPhone", [ctypes.c_int32])
        get_app = bind(lib, "Conn_GetSubAppName", [])
        disconnect = bind(lib, "Conn_DisConnectPhone", [])
        irregular = bind(lib, "Conn_IrrgrDisConn", [])
        get_data = bind(lib, "GetConnCommData", [record])
        enabled = bind(lib, "Conn_IsEnableConnected", [record])
        division = bind(lib, "Conn_DivisionDevice", [])
        valid = bind(lib, "Conn_IsVaildConnectInfo", [text, text, text])
        select = bind(lib, "Conn_SelectDeviceEnable", [ctypes.c_int, ctypes.POINTER(ConnDeviceList)])

        found = []
        append = APPEND(lambda context, r: found.append(
            (r.contents.device, r.contents.port, r.contents.modem, r.contents.phone, r.contents.imei)))
        check("Conn_SelectDeviceEnable", select(1, ctypes.byref(ConnDeviceList(None, append))), ATCM_RETURN_SUCCESS)
        check("found phone", found,
              [(b"USB", obex_port.encode(), port.encode(), b"TAVO M100", b"356938035643809")])

        check("Conn_IsVaildConnectInfo", valid(b"USB", port.encode(), b"TAVO M100"), ATCM_RETURN_SUCCESS)
        check("Conn_IsVaildConnectInfo without port", valid(b"USB", b"COM77", b""), ATCM_RETURN_PORTFAIL)
        check("Conn_WriteComData", write_com(b"USB", port.encode(), b"TAVO M100"), 1)
        check("Conn_WriteConnData", write_conn(b"11", 4) + write_conn(b"356938035643809", 5), 2)
        data = ConnCommData()
        check("GetConnCommData", get_data(ctypes.byref(data)), 1)
        check("record", (data.transport, data.device, data.port, data.phone, data.imei),
              (11, b"USB", port.encode(), b"TAVO M100", b"356938035643809"))
        check("Conn_IsEnableConnected", enabled(ctypes.byref(data)), ATCM_RETURN_SUCCESS)
        check("Conn_DivisionDevice", division(), ATCM_RETURN_SUCCESS)
        check("Conn_SetConnectPhone", (set_app(6), set_app(42)), (1, 0))
        check("Conn_GetSubAppName", get_app(), 6)
        check("Conn_DisConnectPhone", (disconnect(), get_app()), (1, 0))
        check("DllProcessAttach", bind(lib, "DllProcessAttach", [])(), 1)
        check("Conn_IrrgrDisConn", irregular(), 1)
        check("record after irregular disconnect", get_data(ctypes.byref(data)), 0)
        check("Conn_IsEnableConnected without record", enabled(None), ATCM_RETURN_NOINFO)
        with open(os.environ["ORIN_DEBUG_LOG"]) as log:
            check("launcher notice", "[LINKCORE] Launcher Not Found" in log.read(), True)
    finally:
        phone.terminate()
        phone.wait()


if __name__ == "__main__":
    main(sys.argv[1])
