// Writes resources/region.txt, the table of the country's administrative regions (GB/T 2260 codes), from the
// data.json of the npm package china-area-data (a map from a parent code to its children's codes and names).
// Usage: node tools/region/make_region.js PATH/TO/data.json resources/region.txt
'use strict';

const fs = require('fs');

const [source, target] = process.argv.slice(2);
if (!source || !target) {
  console.error('usage: node make_region.js data.json region.txt');
  process.exit(2);
}

const tree = JSON.parse(fs.readFileSync(source, 'utf8'));
// Taiwan, Hong Kong and Macau appear in GB/T 2260 as one code each; the package's subdivisions of them use
// codes of its own, some of them twice, so only the one code each is kept.
const withoutSubdivisions = new Set(['71', '81', '82']);
const regions = new Map([['100000', '中国']]);

for (const [parent, children] of Object.entries(tree)) {
  for (const [code, name] of Object.entries(children)) {
    // Nine-digit codes are the towns the package lists for the two cities without districts (Dongguan and
    // Zhongshan); they are below the county level that the table stops at.
    if (!/^\d{6}$/.test(code)) continue;
    if (parent !== '86' && withoutSubdivisions.has(code.slice(0, 2))) continue;
    const clean = String(name).trim();
    if (clean === '' || /[\t\r\n]/.test(clean)) throw new Error(`unusable name for ${code}`);
    if (regions.has(code) && regions.get(code) !== clean) throw new Error(`two names for ${code}`);
    regions.set(code, clean);
  }
}

// Code order puts each province before its cities and each city before its districts.
const lines = [...regions.keys()].sort().map((code) => `${code}\t${regions.get(code)}\n`);
fs.writeFileSync(target, lines.join(''));
console.log(`${lines.length} regions written to ${target}`);
