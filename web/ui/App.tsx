import { useEffect, useState } from 'react';
import { HostBridge } from '../bridge/hostBridge';

/** First page: proves the pipeline until the application shell replaces it. */
export function App() {
  const [hote, setHote] = useState<boolean | null>(null);
  useEffect(() => {
    setHote(HostBridge.hotePresent());
  }, []);
  return (
    <main className="talmeo-chargement" data-hote={hote === null ? '' : String(hote)}>
      <p>Chargement de TALMEO Verolan...</p>
    </main>
  );
}
