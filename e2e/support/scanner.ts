/**
 * Types a code as a hand scanner does: keys 2 ms apart by their own
 * timestamps, then Enter. The timestamps are given to Chromium as the keys'
 * hardware times, so a page busy drawing between two keys (as under a loaded
 * test machine) still sees the burst a scanner makes.
 */
import type { Page } from 'playwright-core';

export async function scanner(page: Page, code: string, ecartMs = 2): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  try {
    let t = Date.now() / 1000;
    const touche = async (key: string, text: string, code: string, vk: number) => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, unmodifiedText: text, windowsVirtualKeyCode: vk, timestamp: t });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk, timestamp: t + 0.001 });
      t += ecartMs / 1000;
    };
    for (const c of code) await touche(c, c, '', c.toUpperCase().charCodeAt(0));
    await touche('Enter', '\r', 'Enter', 13);
  } finally {
    await cdp.detach();
  }
}
