import { useState, type DragEvent } from 'react';

export interface HeaderDragProps {
  draggable: true;
  onDragStart(event: DragEvent): void;
  onDragOver(event: DragEvent): void;
  onDragLeave(event: DragEvent): void;
  onDrop(event: DragEvent): void;
  onDragEnd(event: DragEvent): void;
}

export interface ColumnReorder {
  dragCol: string | null;
  dragOver: string | null;
  /** The drag properties of a movable header (the tables give none to the player and rank columns). */
  dragProps(columnId: string): HeaderDragProps;
}

/** Column reordering by drag and drop: dropping one header on another calls `onMove(from, to)`. */
export function useColumnReorder(onMove: (from: string, to: string) => void): ColumnReorder {
  const [dragCol, setDragCol] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState<string | null>(null);
  const clear = () => {
    setDragCol(null);
    setDragOver(null);
  };
  return {
    dragCol,
    dragOver,
    dragProps: (columnId) => ({
      draggable: true,
      onDragStart(event) {
        event.dataTransfer.effectAllowed = 'move';
        event.dataTransfer.setData('text/plain', columnId);
        setDragCol(columnId);
      },
      onDragOver(event) {
        if (dragCol === null || dragCol === columnId) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'move';
        setDragOver(columnId);
      },
      onDragLeave() {
        setDragOver((over) => (over === columnId ? null : over));
      },
      onDrop(event) {
        event.preventDefault();
        const from = dragCol ?? event.dataTransfer.getData('text/plain');
        clear();
        if (from && from !== columnId) onMove(from, columnId);
      },
      onDragEnd() {
        clear();
      },
    }),
  };
}
