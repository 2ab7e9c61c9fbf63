#!/usr/bin/env python3
"""Derives coordinate lists from the time zone table zone1970.tab.

The table ships with the system's time zone data (Debian's tzdata, at
/usr/share/zoneinfo/zone1970.tab). Each of its lines names a place by its
coordinates in degrees and minutes, +DDMM+DDDMM, or in degrees, minutes and
seconds, +DDMMSS+DDDMMSS, a minus sign for south and west.

    derive.py [TABLE]

writes, beside this script:

  zone1970-form2.txt  every line given in degrees and minutes, as
                      "id lat-degrees lat-minutes lon-degrees lon-minutes"
  zone1970-form3.txt  every line, as "id lat-degrees lat-minutes lat-seconds
                      lon-degrees lon-minutes lon-seconds" (seconds 0 where
                      the table gives none)

The id is the line's running number among the table's place lines, the same
in both lists. The sign goes on the degrees, written "-0" when the degrees
are 0, since any part written with a minus makes the angle negative. After
the numbers each line keeps the table's own coordinates and the zone's name;
the programs skip what follows a record's last number on its line, and the
test computes each point's expected value from that original text.
"""

import os
import re
import subprocess
import sys

TABLE = "/usr/share/zoneinfo/zone1970.tab"
HERE = os.path.dirname(os.path.abspath(__file__))

# +DDMM+DDDMM or +DDMMSS+DDDMMSS
COORDINATES = re.compile(r"^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$")


def parts(sign, degrees, minutes, seconds):
    """The angle's tokens: the sign on the degrees, the rest as plain numbers."""
    tokens = [("-" if sign == "-" else "") + str(int(degrees)), str(int(minutes))]
    return tokens + [str(int(seconds))] if seconds is not None else tokens


def derive(table_lines):
    """The two lists' lines from the table's lines."""
    form2, form3 = [], []
    number = 0
    for line in table_lines:
        if line.startswith("#") or not line.strip():
            continue
        fields = line.rstrip("\n").split("\t")
        coordinates, zone = fields[1], fields[2]
        match = COORDINATES.match(coordinates)
        if not match:
            raise ValueError(f"unexpected coordinates {coordinates!r} in {line!r}")
        number += 1
        lat_sign, lat_d, lat_m, lat_s, lon_sign, lon_d, lon_m, lon_s = match.groups()
        remark = f"{coordinates} {zone}"
        if lat_s is None and lon_s is None:
            numbers = [str(number)] + parts(lat_sign, lat_d, lat_m, None) + parts(lon_sign, lon_d, lon_m, None)
            form2.append(" ".join(numbers + [remark]))
        numbers = ([str(number)] + parts(lat_sign, lat_d, lat_m, lat_s or "0")
                   + parts(lon_sign, lon_d, lon_m, lon_s or "0"))
        form3.append(" ".join(numbers + [remark]))
    return form2, form3


def main():
    table = sys.argv[1] if len(sys.argv) > 1 else TABLE
    if not os.path.exists(table) and table == TABLE and os.geteuid() == 0:
        subprocess.run(["apt-get", "install", "-y", "-o", "DPkg::Lock::Timeout=300", "tzdata"], check=True)
    with open(table, encoding="utf-8") as source:
        form2, form3 = derive(source)
    for name, lines in (("zone1970-form2.txt", form2), ("zone1970-form3.txt", form3)):
        with open(os.path.join(HERE, name), "w", encoding="ascii", newline="\n") as out:
            out.write("\n".join(lines) + "\n")
        print(f"{name}: {len(lines)} records")


if __name__ == "__main__":
    main()
