// Writes the parts of the Unicode Character Database that the library's tables are built from
// as one plain text file, so that the table generator (gen_tables.py) and the data test
// (vela/core/unicode/unicode_data_test.cpp) read the same input without a JavaScript runtime.
//
// Usage: node export_ucd.mjs OUTPUT_FILE
//
// Output lines (all numbers hexadecimal, ranges inclusive):
//   V <major>.<minor>.<update>            the Unicode version
//   P <property> <first> <last>           a range of a binary property
//   G <category> <first> <last>           a range of one general category (every code point has one)
//   L <code point> <c1> [<c2> [<c3>]]     full lowercase mapping, where it is not the identity
//   U <code point> <c1> [<c2> [<c3>]]     full uppercase mapping, where it is not the identity
import { writeFileSync } from 'node:fs';

const VERSION = '17.0.0';
const BASE = `@unicode/unicode-${VERSION}`;

const PROPERTIES = [
  'Alphabetic',
  'Case_Ignorable',
  'Cased',
  'Grapheme_Extend',
  'Lowercase',
  'Uppercase',
  'White_Space',
];

const CATEGORIES = {
  Lu: 'Uppercase_Letter',
  Ll: 'Lowercase_Letter',
  Lt: 'Titlecase_Letter',
  Lm: 'Modifier_Letter',
  Lo: 'Other_Letter',
  Mn: 'Nonspacing_Mark',
  Mc: 'Spacing_Mark',
  Me: 'Enclosing_Mark',
  Nd: 'Decimal_Number',
  Nl: 'Letter_Number',
  No: 'Other_Number',
  Pc: 'Connector_Punctuation',
  Pd: 'Dash_Punctuation',
  Ps: 'Open_Punctuation',
  Pe: 'Close_Punctuation',
  Pi: 'Initial_Punctuation',
  Pf: 'Final_Punctuation',
  Po: 'Other_Punctuation',
  Sm: 'Math_Symbol',
  Sc: 'Currency_Symbol',
  Sk: 'Modifier_Symbol',
  So: 'Other_Symbol',
  Zs: 'Space_Separator',
  Zl: 'Line_Separator',
  Zp: 'Paragraph_Separator',
  Cc: 'Control',
  Cf: 'Format',
  Cs: 'Surrogate',
  Co: 'Private_Use',
  Cn: 'Unassigned',
};

const load = async (path) => (await import(`${BASE}/${path}`)).default;
const hex = (n) => n.toString(16).toUpperCase();

const out = [`V ${VERSION}`];

for (const name of PROPERTIES) {
  for (const r of await load(`Binary_Property/${name}/ranges.mjs`)) {
    out.push(`P ${name} ${hex(r.begin)} ${hex(r.end - 1)}`);
  }
}

const covered = new Uint8Array(0x110000);
for (const [short, long] of Object.entries(CATEGORIES)) {
  for (const r of await load(`General_Category/${long}/ranges.mjs`)) {
    for (let c = r.begin; c < r.end; c++) {
      if (covered[c]) throw new Error(`U+${hex(c)} has two general categories`);
      covered[c] = 1;
    }
    out.push(`G ${short} ${hex(r.begin)} ${hex(r.end - 1)}`);
  }
}
const missing = covered.indexOf(0);
if (missing >= 0) throw new Error(`U+${hex(missing)} has no general category`);

// The full (unconditional) case mapping: SpecialCasing.txt where it has an entry without a
// condition, otherwise the simple mapping of UnicodeData.txt, otherwise the character itself.
async function fullMapping(kind, tag) {
  const simple = await load(`Simple_Case_Mapping/${kind}/code-points.mjs`);
  const special = await load(`Special_Casing/${kind}/code-points.mjs`);
  const result = new Map();
  for (const [c, m] of simple) result.set(c, [m]);
  for (const [c, m] of special) result.set(c, m);
  const lines = [];
  for (const c of [...result.keys()].sort((a, b) => a - b)) {
    const m = result.get(c);
    if (m.length === 1 && m[0] === c) continue;
    if (m.length < 1 || m.length > 3) throw new Error(`U+${hex(c)}: ${m.length}-character mapping`);
    lines.push(`${tag} ${hex(c)} ${m.map(hex).join(' ')}`);
  }
  return lines;
}
out.push(...(await fullMapping('Lowercase', 'L')));
out.push(...(await fullMapping('Uppercase', 'U')));

writeFileSync(process.argv[2], out.join('\n') + '\n');
