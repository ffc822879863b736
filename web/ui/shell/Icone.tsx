// A decorative interface icon: the SVG of that name from the icons folder.

export function Icone({ nom, taille = 16 }: { nom: string; taille?: 16 | 18 | 20 | 22 | 24 }) {
  return (
    <img
      className="talmeo-icone"
      src={`./icones/${nom}.svg`}
      alt=""
      aria-hidden="true"
      width={taille}
      height={taille}
      draggable={false}
    />
  );
}
