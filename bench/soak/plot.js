'use strict';
// The soak's curves as one SVG: resident memory, open descriptors and threads of the UI process against
// simulated days, one panel each, with the warm-up day marked.
const fs = require('node:fs');

const kWidth = 640;
const kPanelHeight = 170;
const kLeft = 70;
const kRight = 20;
const kTop = 30;
const kBottom = 30;

function panel(rows, { title, value, unit, top, warmUpDay }) {
  const values = rows.map(value);
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (high - low < 1) {
    low -= 1;
    high += 1;
  }
  const lastDay = rows[rows.length - 1].day || 1;
  const plotWidth = kWidth - kLeft - kRight;
  const plotHeight = kPanelHeight - kTop - kBottom;
  const x = (day) => kLeft + (day / lastDay) * plotWidth;
  const y = (v) => top + kTop + plotHeight - ((v - low) / (high - low)) * plotHeight;
  const points = rows.map((r) => `${x(r.day).toFixed(1)},${y(value(r)).toFixed(1)}`).join(' ');
  const parts = [
    `<text x="${kLeft}" y="${top + 20}" font-size="14" font-weight="bold">${title} (${unit})</text>`,
    `<rect x="${kLeft}" y="${top + kTop}" width="${plotWidth}" height="${plotHeight}" fill="none" stroke="#999"/>`,
    `<line x1="${x(warmUpDay)}" y1="${top + kTop}" x2="${x(warmUpDay)}" y2="${top + kTop + plotHeight}" stroke="#c60" stroke-dasharray="4 3"/>`,
    `<polyline points="${points}" fill="none" stroke="#0055aa" stroke-width="2"/>`,
    ...rows.map((r) => `<circle cx="${x(r.day).toFixed(1)}" cy="${y(value(r)).toFixed(1)}" r="2.5" fill="#0055aa"/>`),
    `<text x="${kLeft - 6}" y="${y(high) + 4}" font-size="11" text-anchor="end">${high.toFixed(1).replace(/\.0$/, '')}</text>`,
    `<text x="${kLeft - 6}" y="${y(low) + 4}" font-size="11" text-anchor="end">${low.toFixed(1).replace(/\.0$/, '')}</text>`,
  ];
  for (let day = 0; day <= lastDay; day += Math.max(1, Math.round(lastDay / 10))) {
    parts.push(`<text x="${x(day)}" y="${top + kTop + plotHeight + 15}" font-size="11" text-anchor="middle">${day}</text>`);
  }
  return parts.join('\n');
}

function writeSvg(file, rows, warmUpDay) {
  const panels = [
    { title: 'VmRSS', value: (r) => r.rssKiB / 1024, unit: 'MiB' },
    { title: 'Open descriptors', value: (r) => r.fds, unit: 'count' },
    { title: 'Threads', value: (r) => r.threads, unit: 'count' },
  ];
  const height = panels.length * kPanelHeight + 30;
  const body = panels.map((p, i) => panel(rows, { ...p, top: i * kPanelHeight, warmUpDay })).join('\n');
  fs.writeFileSync(file, `<svg xmlns="http://www.w3.org/2000/svg" width="${kWidth}" height="${height}" ` +
    `font-family="sans-serif">\n<rect width="100%" height="100%" fill="white"/>\n${body}\n` +
    `<text x="${kWidth / 2}" y="${height - 8}" font-size="12" text-anchor="middle">simulated day ` +
    `(the UI process of the soak; dashed: end of the warm-up)</text>\n</svg>\n`);
}

module.exports = { writeSvg };
