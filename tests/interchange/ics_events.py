#!/usr/bin/python3
"""Reads an iCalendar file with the icalendar package, apart from libical, and
prints each event: UID<TAB>start in UTC (or the day of an all-day event)<TAB>
SUMMARY<TAB>LOCATION<TAB>CATEGORIES<TAB>STATUS."""
import sys
from datetime import datetime, timezone

import icalendar

calendar = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
for event in calendar.walk("VEVENT"):
    start = event.decoded("DTSTART")
    if isinstance(start, datetime):
        if start.tzinfo is None:
            sys.exit("floating DTSTART in " + str(event.get("UID")))
        start = start.astimezone(timezone.utc).strftime("%Y-%m-%d %H:%M:%S")
    else:
        start = start.isoformat()
    categories = event.get("CATEGORIES")
    if categories is not None and hasattr(categories, "cats"):
        categories = ",".join(str(c) for c in categories.cats)
    print("\t".join(str(x) for x in [event.get("UID"), start, event.get("SUMMARY"), event.get("LOCATION", ""),
                                       categories or "", event.get("STATUS", "")]))
