# The reference for testcontrol_bench: Python's configparser and xml.etree doing
# the same round trip on the same setup file (INI -> XML tree -> INI), timed
# inside the interpreter so its start-up is not counted.
import configparser
import re
import sys
import time
import xml.etree.ElementTree as ET

source, target, timing = sys.argv[1:4]
start = time.perf_counter()
parser = configparser.RawConfigParser(strict=False)
parser.optionxform = str  # keys keep their case
parser.read(source, encoding="latin-1")
root = ET.Element("TCNSetup")
containers = {}
for section in parser.sections():
    match = re.fullmatch(r"([^_]+)_([1-9][0-9]*)", section)
    if match:
        base = match.group(1)
        parent = containers.get(base)
        if parent is None:
            parent = containers[base] = ET.SubElement(root, base + "s")
        element = ET.SubElement(parent, base)
    else:
        element = ET.SubElement(root, section)
    for key, value in parser.items(section):
        element.set(key, value)
text = ET.tostring(root, encoding="unicode")
tree = ET.fromstring(text)
with open(target, "w", encoding="latin-1", newline="") as out:
    for child in tree:
        if len(child):
            for i, item in enumerate(child, 1):
                out.write("[%s_%d]\r\n" % (child.tag[:-1], i))
                for key, value in item.attrib.items():
                    out.write("%s=%s\r\n" % (key, value))
                out.write("\r\n")
        else:
            out.write("[%s]\r\n" % child.tag)
            for key, value in child.attrib.items():
                out.write("%s=%s\r\n" % (key, value))
            out.write("\r\n")
elapsed = time.perf_counter() - start
count = sum(1 for s in parser.sections() if s.startswith("ChanItem_"))
with open(timing, "w") as t:
    t.write(repr(elapsed) if count == int(sys.argv[4]) else "bad")
