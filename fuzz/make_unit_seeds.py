#!/usr/bin/env python3
"""Makes the seed corpora of the test-control fuzz targets: setup files (the
test-control corpus), a Ruxa unit's status and real-time streams, and an Ovix
server's side of a conversation. Run once, by hand, and the result committed.

    fuzz/make_unit_seeds.py"""
import hashlib, pathlib, struct

here = pathlib.Path(__file__).resolve().parent
root = here.parent


def keep(target, data):
    folder = here / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


for f in sorted((root / "main/testcontrol/tests/corpus").iterdir()):
    keep("setup", f.read_bytes())
keep("setup", b'<?xml version="1.0"?>\r\n<TCNSetup><Main DataFormat="QUF"/>'
              b'<NetNodes><NetNode NodeName="ruxa1" NodeType="1"/></NetNodes></TCNSetup>\r\n')
# Whole setups that only look cut short: an item of no channels (no ID_1),
# and a last key with an empty value and no line end.
keep("setup", b"[NetNode_1]\r\nNodeName=ruxa1\r\nNodeType=1\r\n"
              b"[ChanItem_1]\r\nNumIDs=0\r\nNodeName=ruxa1\r\nConnector=LoLev_1.c01\r\n"
              b"Prefix=XDMS_LOLEV\r\n"
              b"[ChanItem_2]\r\nNumIDs=1\r\nNodeName=ruxa1\r\nConnector=LoLev_1.c02\r\n"
              b"Prefix=XDMS_LOLEV\r\nID_1=Strain\r\nUnits_1=ue\r\n")
keep("setup", b"[Main]\r\nDataFormat=QUF\r\n[NetNode_1]\r\nNodeName=ruxa1\r\nNodeType=1\r\n"
              b"[TestInfo]\r\nTitle=Axle\r\nComment=")
# Counts of its own: [Main] counts its sections, a task its channels; the last
# channel item lacks only NodeName, which its later keys show was not cut.
keep("setup", b"[Main]\r\nDataFormat=QUF\r\nNumNetNodes=1\r\nNumChanItems=2\r\n"
              b"NumPostRunTasks=1\r\n[NetNode_1]\r\nNodeName=ruxa1\r\nNodeType=1\r\n"
              b"[PostRunTask_1]\r\nType=OverPlot\r\nChecked=True\r\nInputChs=2\r\n"
              b"InputCh_1=TH@a\r\nInputCh_2=TH@b\r\n"
              b"[ChanItem_1]\r\nNumIDs=1\r\nNodeName=ruxa1\r\nConnector=LoLev_1.c01\r\n"
              b"Prefix=XDMS_LOLEV\r\nID_1=a\r\n"
              b"[ChanItem_2]\r\nNumIDs=1\r\nConnector=LoLev_1.c02\r\n"
              b"Prefix=XDMS_LOLEV\r\nID_1=b\r\nUnits_1=V\r\n")

status = (b"TestInitialized\tRunPreview\tRun\tErrorFlags\tPCCardUsed\tRamDiskUsed\tSetupFileLong\r\n"
          b"1\t1\t7\t65\t2048K\t12abc\ta.yol\r\n1\t0\t8\t0\t1M\t3\tb.yol\r\n")


def frames(values):
    return b"".join(struct.pack(">f", v) for v in values)


# Byte 0: channels and kind; byte 1: where the status text ends.
for channels, kind, records in ((2, 1, [[1.5, -2.0], [3.0, 4.0]]),
                                (1, 3, [[0.5, -1.0, 1.0], [0.25, -0.5, 0.75]])):
    body = status + b"".join(frames(r) for r in records)
    body += b"\xff\xff\xff\xff" * channels * (3 if kind == 3 else 1)
    split = (len(status) * 255 + len(body) - 1) // len(body)
    keep("ruxa_stream", bytes([channels | (16 if kind == 3 else 0) | (1 << 5), split]) + body)

# Calls of the server arrive between a command and its reply.
conversation = [
    b"REPLY v2.1.4",                                    # VERSION
    b"REPLY OK", b"REPLY OK", b"REPLY OK",              # HIDE, HIDE, LOGIN
    b"REPLY OK", b"REPLY OK",                           # CALLBACK 0, MAINWND
    b"REPLY NumChans=2,Chan1=Load,Units1=kN,Min1=-10,Max1=10,Chan2=Strain,Units2=ue",  # RTCHAN
    b"REPLY OK",                                        # NODE
    b"CALL 0 AreYouThere",
    b"REPLY OK",                                        # CALLBACK 1 NODE
    b"CALL 1 ProcessArray 1 -1 0.5 2 -2 1.5",
    b"CALL 1 ProcessArray 1 2",
    b"MESSAGE Card 3 needs a calibration\\nsee the log",
    b"CALL 7 ProcessArray 1",
    b"CALL 1 Unknown",
    b"REPLY Status=1,Run=3,TestInitialized=1,RAMUsed=10,RAMTotal=100",  # STATUS
    b"CALL 1 ProcessArray 3 -3 0 4 -4 1",
    b"REPLY BUSY", b"REPLY TRUE", b"REPLY FALSE", b"REPLY Status=3",
]
keep("ovix_stream", b"\n".join(conversation) + b"\n")
keep("ovix_stream", b"REPLY V2_0_9\nREPLY OK\n")
