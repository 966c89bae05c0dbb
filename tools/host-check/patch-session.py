#!/usr/bin/env python3
"""patch-session.py SESSION.ardour STATE_FILE

Puts a saved LUMBRANT state into an Ardour 7 session file, where Ardour keeps a
VST3 plug-in's state: base64 in the <chunk> of the plug-in's <vst3> node,
in the VST3 preset layout ('VST3' header with the class id, the chunks, then a
'List' of id/offset/size). The 'Comp' chunk is what the module's component
getState() wrote, which for a JUCE plug-in is the processor's own state bytes
followed by JUCE's private trailer (bypass). The state file holds the
processor's bytes, so they replace that part and Ardour's trailer stays.

It also turns the range Lua made into the session range, which the export uses.
"""
import base64, struct, sys
import xml.etree.ElementTree as ET

JUCE_MAGIC = b"JUCEPrivateData"


def juce_trailer(comp):
    """The JUCE private trailer at the end of a component state, or b''."""
    if not comp.endswith(JUCE_MAGIC):
        return b""
    size = struct.unpack_from("<Q", comp, len(comp) - len(JUCE_MAGIC) - 8)[0]
    return comp[len(comp) - (len(JUCE_MAGIC) + 8 + size + 8):]


def with_component(preset, state):
    assert preset[:4] == b"VST3", "the chunk is not in the VST3 preset layout"
    class_id = preset[8:40]
    list_at = struct.unpack_from("<q", preset, 40)[0]
    assert preset[list_at:list_at + 4] == b"List"
    count = struct.unpack_from("<i", preset, list_at + 4)[0]
    chunks = []
    for i in range(count):
        cid, off, size = struct.unpack_from("<4sqq", preset, list_at + 8 + 20 * i)
        chunks.append((cid, preset[off:off + size]))
    assert any(cid == b"Comp" for cid, _ in chunks), "no component state in the chunk"

    out = bytearray(b"VST3" + struct.pack("<i", 1) + class_id + struct.pack("<q", 0))
    entries = []
    for cid, data in chunks:
        if cid == b"Comp":
            data = state if juce_trailer(state) else state + juce_trailer(data)
        entries.append((cid, len(out), len(data)))
        out += data
    struct.pack_into("<q", out, 40, len(out))
    out += b"List" + struct.pack("<i", len(entries))
    for cid, off, size in entries:
        out += struct.pack("<4sqq", cid, off, size)
    return bytes(out)


def main():
    session_file, state_file = sys.argv[1], sys.argv[2]
    state = open(state_file, "rb").read()
    tree = ET.parse(session_file)
    root = tree.getroot()

    plugins = [p for p in root.iter("Processor") if p.get("type") == "vst3" and p.get("name") == "LUMBRANT"]
    if len(plugins) != 1:
        sys.exit("patch-session: expected one LUMBRANT VST3 processor, found %d" % len(plugins))
    chunk = plugins[0].find("vst3/chunk")
    if chunk is None:
        sys.exit("patch-session: the plug-in's node holds no <chunk>")
    chunk.text = base64.b64encode(with_component(base64.b64decode(chunk.text), state)).decode()

    ranges = [l for l in root.iter("Location") if l.get("flags") == "IsRangeMarker"]
    if len(ranges) != 1:
        sys.exit("patch-session: expected one range marker, found %d" % len(ranges))
    ranges[0].set("name", "session")
    ranges[0].set("flags", "IsSessionRange")

    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
    print("patch-session: %d state bytes in, session range %s..%s" % (len(state), ranges[0].get("start"), ranges[0].get("end")))


if __name__ == "__main__":
    main()
