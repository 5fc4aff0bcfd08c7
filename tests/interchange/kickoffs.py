#!/usr/bin/python3
"""Kick-offs of a season in UTC, computed apart from the library: zoneinfo,
with fold=0, which for a time in a spring gap takes the offset before the gap
and for a time in the repeated autumn hour its first occurrence.

usage: kickoffs.py SEASON.json ZONE  ->  one line per timed match:
team1<TAB>team2<TAB>round<TAB>YYYY-MM-DD HH:MM:SS (UTC)
"""
import json
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

season = json.load(open(sys.argv[1], encoding="utf-8"))
zone = ZoneInfo(sys.argv[2])
for m in season["matches"]:
    if "time" not in m or "date" not in m or m.get("status") == "postponed":
        continue
    local = datetime.strptime(m["date"] + " " + m["time"], "%Y-%m-%d %H:%M").replace(tzinfo=zone, fold=0)
    utc = local.astimezone(timezone.utc)
    print("\t".join([m["team1"], m["team2"], m.get("round", ""), utc.strftime("%Y-%m-%d %H:%M:%S")]))
