#!/usr/bin/python3
"""Reads an iCalendar file with two independent readers (python3-icalendar and
python3-vobject) and prints what each found as JSON:
{"icalendar": [component, ...], "vobject": [component, ...]}, the calendar
itself first. A component is {"name": ..., PROPERTY: value or [values]} (vobject:
the standard properties and X-WR-CALNAME only; it leaves the others raw): dates
as yyyy-mm-dd, date-times as yyyy-mm-ddThh:mm:ssZ, texts decoded. A reader that
refuses the file prints {"error": ...} in its place and the exit code is 1."""
import datetime
import json
import sys

# The properties both readers decode by the format's own rules.
STANDARD = {"VERSION", "PRODID", "CALSCALE", "UID", "DTSTAMP", "LAST-MODIFIED", "DTSTART", "DTEND",
            "CLASS", "CATEGORIES", "SUMMARY", "DESCRIPTION", "RELATED-TO"}


def plain(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None or value.utcoffset() != datetime.timedelta(0):
            return "floating or zoned: " + value.isoformat()
        return value.strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return str(value)


def put(out, name, value):
    if name in out:
        if not isinstance(out[name], list) or name == "CATEGORIES":
            out[name] = [out[name]]
        out[name].append(value)
    else:
        out[name] = value


def with_icalendar(data):
    import icalendar
    cal = icalendar.Calendar.from_ical(data)
    found = []
    for comp in [cal] + list(cal.subcomponents):
        out = {"name": comp.name}
        for name, value in comp.property_items(recursive=False):
            name = name.upper()
            if name in ("BEGIN", "END"):
                continue
            if hasattr(value, "dt"):
                value = value.dt
            elif hasattr(value, "cats"):
                value = list(value.cats)
            elif name not in STANDARD:
                value = icalendar.prop.vText.from_ical(value.to_ical().decode("utf-8"))
            put(out, name, plain(value))
        found.append(out)
    return found


def with_vobject(data):
    import vobject
    cal = vobject.readOne(data.decode("utf-8"))
    found = []
    for comp in [cal] + list(cal.components()):
        out = {"name": comp.name}
        for line in comp.lines():
            name = line.name.upper()
            if name in STANDARD or name == "X-WR-CALNAME":  # its own values of the others aren't decoded
                put(out, name, plain(line.value))
        found.append(out)
    return found


def main():
    data = open(sys.argv[1], "rb").read()
    result, code = {}, 0
    for name, read in (("icalendar", with_icalendar), ("vobject", with_vobject)):
        try:
            result[name] = read(data)
        except Exception as e:  # a reader that refuses the file
            result[name] = {"error": "%s: %s" % (type(e).__name__, e)}
            code = 1
    json.dump(result, sys.stdout, ensure_ascii=False, indent=1)
    return code


if __name__ == "__main__":
    sys.exit(main())
