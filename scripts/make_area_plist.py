#!/usr/bin/env python3
"""Writes resources/area.plist, the provinces, cities and districts of the area picker, from resources/region.txt.

The picker shows two columns, province ("state") and city ("city"); each city also carries its districts
("areas"). Names and order are the region table's, so a name the picker reports is found again by the region
lookups. The table's placeholder rows are not places a person picks:

- The four municipalities list their districts and counties as their "cities": the table's own city rows there
  are the placeholders "市辖区" and "县".
- The county-level cities a province governs directly ("省直辖县级行政区划", "自治区直辖县级行政区划") become
  cities of their own.
- "市辖区" among a city's districts is left out.

The table has Hong Kong, Macau and Taiwan as one row each; their districts and cities (in simplified
characters, as the rest of the table) come from the list below, with no districts under Taiwan's cities.

Run from the repository root after region.txt changes, and commit the result:

    python3 scripts/make_area_plist.py resources/region.txt resources/area.plist
"""

import plistlib
import sys

MUNICIPALITIES = {"11", "12", "31", "50"}
PLACEHOLDER_CITIES = {"市辖区", "县", "省直辖县级行政区划", "自治区直辖县级行政区划"}
PLACEHOLDER_DISTRICTS = {"市辖区"}

# Subdivisions the region table does not hold; the first two digits of the province's code lead to them.
OUTSIDE_TABLE = {
    "81": ["中西区", "湾仔区", "东区", "南区", "油尖旺区", "深水埗区", "九龙城区", "黄大仙区", "观塘区", "荃湾区",
           "屯门区", "元朗区", "北区", "大埔区", "西贡区", "沙田区", "葵青区", "离岛区"],
    "82": ["花地玛堂区", "花王堂区", "望德堂区", "大堂区", "风顺堂区", "嘉模堂区", "路凼填海区", "圣方济各堂区"],
    "71": ["台北市", "新北市", "桃园市", "台中市", "台南市", "高雄市", "基隆市", "新竹市", "嘉义市", "新竹县",
           "苗栗县", "彰化县", "南投县", "云林县", "嘉义县", "屏东县", "宜兰县", "花莲县", "台东县", "澎湖县"],
}


def read_regions(path):
    regions = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            code, name = line[:6], line[7:]
            if len(line) < 8 or not code.isdigit() or not name:
                raise SystemExit(f"{path}:{number}: not a code and a name")
            regions.append((code, name))
    return regions


def build(regions):
    provinces = []
    by_code = {}
    for code, name in regions:
        if code == "100000":
            continue
        prefix, city_part, district_part = code[:2], code[2:4], code[4:]
        if city_part == "00" and district_part == "00":
            province = {"state": name, "cities": []}
            provinces.append(province)
            by_code[prefix] = province
            continue
        province = by_code.get(prefix)
        if province is None:
            raise SystemExit(f"{code} {name}: no province before it")
        cities = province["cities"]
        if district_part == "00":
            if name not in PLACEHOLDER_CITIES:
                cities.append({"city": name, "areas": [], "code": code[:4]})
            continue
        if name in PLACEHOLDER_DISTRICTS:
            continue
        owner = cities[-1] if cities and cities[-1]["code"] == code[:4] else None
        if prefix in MUNICIPALITIES or owner is None:
            # A district of a municipality, or a county-level city under a placeholder: a city in the picker.
            cities.append({"city": name, "areas": [], "code": code})
        else:
            owner["areas"].append(name)
    for prefix, names in OUTSIDE_TABLE.items():
        province = by_code.get(prefix)
        if province is not None and not province["cities"]:
            province["cities"] = [{"city": name, "areas": []} for name in names]
    for province in provinces:
        for city in province["cities"]:
            city.pop("code", None)
        if not province["cities"]:
            raise SystemExit(f"{province['state']}: no cities")
    return provinces


def main(argv):
    if len(argv) != 3:
        raise SystemExit("usage: make_area_plist.py region.txt area.plist")
    provinces = build(read_regions(argv[1]))
    with open(argv[2], "wb") as out:
        plistlib.dump(provinces, out, fmt=plistlib.FMT_XML, sort_keys=True)
    cities = sum(len(p["cities"]) for p in provinces)
    print(f"{len(provinces)} provinces, {cities} cities written to {argv[2]}")


if __name__ == "__main__":
    main(sys.argv)
