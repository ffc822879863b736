// Identifiers and times written into records, tombstones and the journal.
// UUIDs are built from getRandomValues because collaborator phones open the
// application over plain HTTP, where crypto.randomUUID does not exist.

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));

/**
 * Random bytes drawn 256 identifiers at a time: an import writes two identifiers per row (the
 * record's change and its journal entry), and one call to the generator per identifier cost
 * more than the rest of the identifier. Each 16 bytes are used once.
 */
const RESERVE = new Uint8Array(16 * 256);
let position = RESERVE.length;

/** A random UUID version 4, lower case with hyphens. */
export function nouvelUuid(): string {
  if (position === RESERVE.length) {
    globalThis.crypto.getRandomValues(RESERVE);
    position = 0;
  }
  const i = position;
  position += 16;
  const o = RESERVE;
  const h = (k: number) => HEX[o[i + k]];
  const v = HEX[(o[i + 6] & 0x0f) | 0x40];
  const r = HEX[(o[i + 8] & 0x3f) | 0x80];
  return `${h(0)}${h(1)}${h(2)}${h(3)}-${h(4)}${h(5)}-${v}${h(7)}-${r}${h(9)}-${h(10)}${h(11)}${h(12)}${h(13)}${h(14)}${h(15)}`;
}

/** ISO 8601 UTC with milliseconds and "Z", as 2026-11-28T09:15:02.417Z. */
export function horodatageIso(moment: Date = new Date()): string {
  return moment.toISOString();
}
