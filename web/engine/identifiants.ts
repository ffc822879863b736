// Identifiers and times written into records, tombstones and the journal.
// UUIDs are built from getRandomValues because collaborator phones open the
// application over plain HTTP, where crypto.randomUUID does not exist.

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));

/** A random UUID version 4, lower case with hyphens. */
export function nouvelUuid(): string {
  const o = new Uint8Array(16);
  globalThis.crypto.getRandomValues(o);
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = Array.from(o, (b) => HEX[b]);
  return `${h.slice(0, 4).join('')}-${h.slice(4, 6).join('')}-${h.slice(6, 8).join('')}-${h.slice(8, 10).join('')}-${h.slice(10).join('')}`;
}

/** ISO 8601 UTC with milliseconds and "Z", as 2026-11-28T09:15:02.417Z. */
export function horodatageIso(moment: Date = new Date()): string {
  return moment.toISOString();
}
